// SPDX-License-Identifier: GPL-3.0-or-later
// PlaceBeside: a window's place beside another, worked out as geometry alone.
#include "core/Placement.h"

#include <algorithm>

QPoint PlaceBeside(const QRect& anchor, const QSize& frameSize, const QRect& available, int gap)
{
    // Into the screen where it fits; a window larger than the screen keeps its top-left corner on it.
    const auto clamped = [&](int x, int y) {
        const int right = std::max(available.left(), available.right() + 1 - frameSize.width());
        const int bottom = std::max(available.top(), available.bottom() + 1 - frameSize.height());
        return QPoint(std::clamp(x, available.left(), right), std::clamp(y, available.top(), bottom));
    };
    const QPoint candidates[] = {
        clamped(anchor.right() + 1 + gap, anchor.top()),
        clamped(anchor.left() - gap - frameSize.width(), anchor.top()),
        clamped(anchor.left(), anchor.bottom() + 1 + gap),
        clamped(anchor.left(), anchor.top() - gap - frameSize.height()),
    };
    const auto covered = [&](const QPoint& place) {
        const QRect overlap = QRect(place, frameSize).intersected(anchor);
        return qint64(overlap.width()) * overlap.height();
    };
    return *std::min_element(std::begin(candidates), std::end(candidates),
                             [&](const QPoint& a, const QPoint& b) { return covered(a) < covered(b); });
}
