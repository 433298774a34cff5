// SPDX-License-Identifier: Unlicense
// Where windows go on the screen, as geometry alone: where the main window opens, and a window beside another.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// How much of a window's caption bar must lie on a screen for a person to take hold of it with the pointer.
constexpr int GrabWidth = 48;

// Whether a window whose frame has its top-left corner at frameTopLeft can be taken by its caption bar: at least
// GrabWidth pixels of the bar, at its full height, inside one of the screens' available areas (panels excluded).
// Any numbers may come in (a hand-edited settings file); the sums are made in 64 bits.
bool CanBeGrabbed(const QPoint& frameTopLeft, int frameWidth, int captionHeight, const QList<QRect>& areas);

// Where a window opens: at stored when it can be grabbed there; else at design when it can be grabbed there; else,
// on a screen too small for that, as near design as the whole frame fits on the first area (the primary screen's).
// A place that leaves part of the frame off the areas (a place stored at another scale, on a larger screen) moves the
// least distance that shows the whole frame on one of them, where it fits on one.
QPoint OpeningPlace(
    const QPoint& stored, const QPoint& design, const QSize& frame, int captionHeight, const QList<QRect>& areas);

// Where a window goes so that it stands beside another window's frame (anchor) rather than over it, gap pixels apart,
// wholly inside the available area: to its right, left, below or above, the first where the preferred size fits;
// where none has room for it, the side with the most room, the window made smaller down to its minimum; where even
// that does not fit, the preferred size as far as the area holds it, at the place that covers the anchor least.
// Returns the frame's geometry.
QRect PlaceBeside(const QRect& anchor, const QSize& preferred, const QSize& minimum, const QRect& available, int gap);
