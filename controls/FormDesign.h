// SPDX-License-Identifier: Unlicense
// What every form of the program shares, whichever layer it lives in.
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

// The forms give their fonts in points at the 96 dots per inch they were laid out for; this turns the font of the
// form and of every part that sets its own into the same size in pixels, so the design holds on any screen.
void UsePixelFonts(QWidget& form);

// Where the outer top-left corner of a top-level window is: the corner of the frame the window manager put around
// it (asked of the windowing system), or before the window is shown, where it was placed. Empty where the windowing
// system reports to no program where its windows are (pure Wayland), and while the window is off the screen
// (minimised), where its frame is not where it rests.
std::optional<QPoint> FrameTopLeft(const QWidget& window);

// Whether a window about to be shown, at the place it has, would cover any of owner's frame. Its own frame is taken
// to be as thick as owner's, since it is not framed yet.
bool WouldCover(const QWidget& window, const QWidget& owner);

// Puts a window about to be shown beside owner rather than over it, wholly on owner's screen, and as small as its
// minimum size where the room asks for it (see PlaceBeside). Nothing changes where owner's place is not known.
void PlaceBesideOwner(QWidget& window, const QWidget& owner);
