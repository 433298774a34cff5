// SPDX-License-Identifier: Unlicense
// THourScale: the history chart's height in lines a whole number of hours apart, and bar heights on it, for any count
// the history file holds.
#pragma once

#include <QtGlobal>

// The height of the chart: at most four lines a whole number of hours apart, the top one at or above the highest
// total. 10 hours give lines at 3, 6, 9 and 12 hours.
struct THourScale
{
    qint64 Steps = 1;
    qint64 HoursPerStep = 1;

    // The seconds at the top line; always at least an hour.
    qint64 TopSeconds() const { return Steps * HoursPerStep * 3600; }

    // The scale whose top line is the first at or above mostSeconds; an hour for nothing or less.
    static THourScale Above(qint64 mostSeconds);
};

// How many of `pixels` a bar of `seconds` takes on a scale whose top is topSeconds: from 0 to pixels, a count above
// the top (a damaged file's wasted seconds above its total) as high as the top.
int ScaledHeight(qint64 seconds, qint64 topSeconds, int pixels);
