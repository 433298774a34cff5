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

// Whether the X server has the window off the screen while Qt still shows it: minimised, its frame perhaps still on
// its way to the task bar as the window manager animates it, so the frame is not where the window rests. False where
// it cannot tell (no X server).
bool OffTheScreen(const QWindow& window);
