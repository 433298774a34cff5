// SPDX-License-Identifier: Unlicense
// Where a window's frame really is, asked of the X server.
#pragma once

#include <QPoint>
#include <optional>

class QWindow;

// Where the outer top-left corner of a top-level window's frame is, asked of the windowing system itself: the
// corner of the frame the window manager put around it, the point a stored position means, in Qt's coordinates
// (a scaled screen's). Empty where the window is not shown on an X server.
std::optional<QPoint> AskedFrameTopLeft(const QWindow& window);
