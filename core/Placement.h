// SPDX-License-Identifier: GPL-3.0-or-later
// Where windows go on the screen, as geometry alone.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window whose frame is frameSize goes so that it stands beside another window's frame (anchor) rather than
// over it: to its right, left, below or above, gap pixels apart, kept inside the available area of the screen. The
// first of those that covers none of the anchor wins; on a screen too small for that, the one that covers least.
QPoint PlaceBeside(const QRect& anchor, const QSize& frameSize, const QRect& available, int gap);
