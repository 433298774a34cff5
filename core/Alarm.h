// SPDX-License-Identifier: Unlicense
// The alarm: a wasted share that has reached the limit the person picked. The main window's bar, the history's
// chart and its table all show it the same way.
#pragma once

#include <QColor>

// Whether a share in percent has reached the limit: equal counts.
inline bool LimitReached(int percent, int limit)
{
    return percent >= limit;
}

// Light yellow (red 255, green 255, blue 128): the background of a bar whose share has reached the limit.
inline QColor AlarmColour()
{
    return QColor(255, 255, 128);
}
