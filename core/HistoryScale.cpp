// SPDX-License-Identifier: Unlicense
// THourScale: the chart's lines in whole hours, and the heights of bars on them, without overflow.
#include "core/HistoryScale.h"

#include <algorithm>
#include <limits>

THourScale THourScale::Above(qint64 mostSeconds)
{
    constexpr qint64 Hour = 3600;
    constexpr qint64 MaxLines = 4;
    // Far above any count the file holds, and low enough that the top line's seconds cannot overflow.
    mostSeconds = std::min(mostSeconds, std::numeric_limits<qint64>::max() / 4);
    // Whole hours, rounded up, the division first.
    const qint64 hours = std::max<qint64>(1, mostSeconds / Hour + (mostSeconds % Hour > 0 ? 1 : 0));
    const qint64 step = hours / MaxLines + (hours % MaxLines > 0 ? 1 : 0);
    return {hours / step + (hours % step > 0 ? 1 : 0), step};
}

int ScaledHeight(qint64 seconds, qint64 topSeconds, int pixels)
{
    if (seconds <= 0 || topSeconds <= 0 || pixels <= 0)
        return 0;
    if (seconds >= topSeconds)
        return pixels;
    // Both below 2^63, so the product fits in 128 bits, and the result is below pixels.
    __extension__ using i128 = __int128;
    return int(i128(seconds) * pixels / topSeconds);
}
