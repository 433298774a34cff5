#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

// Where the outer top-left corner of a top-level window is: the corner of the frame the window manager put around
// it, the point a stored position means. Qt's own frame position is wrong under window managers whose frame is
// nested (icewm reports it 5 pixels off each way, so a saved place crept across the screen run after run) and under
// XWayland, so the X server is asked instead. Before the window exists it is Qt's position. Empty where the
// windowing system tells no program where its windows are (pure Wayland).
std::optional<QPoint> FrameTopLeft(const QWidget& window);

// Where a window whose frame is frameSize goes so that it stands beside another window's frame (anchor) rather than
// over it: to its right, left, below or above, gap pixels apart, kept inside the available area of the screen. The
// first of those that covers none of the anchor wins; on a screen too small for that, the one that covers least.
QPoint PlaceBeside(const QRect& anchor, const QSize& frameSize, const QRect& available, int gap);
