// SPDX-License-Identifier: Unlicense
// Two-digit fields, durations, the share as 80-bit extended arithmetic gives it, and the second counter.
#include "core/Counting.h"

#include <QLocale>
#include <algorithm>
#include <limits>

namespace {

constexpr qint64 TickSlackMs = 20;

} // namespace

QString TwoDigits(int n)
{
    return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

QString FormatDuration(qint32 seconds)
{
    constexpr qint32 Day = 24 * 3600;
    return FormatHours(seconds % Day);
}

QString FormatHours(qint64 seconds)
{
    // Hours beyond an int: a record may hold up to MaxHistoryCount seconds.
    const qint64 hours = seconds / 3600;
    return (hours < 10 ? QStringLiteral("0") : QString()) + QString::number(hours) + QStringLiteral("h ")
        + TwoDigits(int(seconds / 60 % 60)) + QStringLiteral("m ") + TwoDigits(int(seconds % 60)) + QStringLiteral("s");
}

QString ShareText(qint64 wastedSeconds, qint64 totalSeconds, const QLocale& locale)
{
    if (wastedSeconds <= 0 || totalSeconds <= 0)
        return QStringLiteral("0") + locale.percent();
    // Tenths of a percent, truncated as the window truncates its share; exact for any counts.
    __extension__ using u128 = unsigned __int128;
    const u128 tenths = std::min<u128>(u128(wastedSeconds) * 1000 / u128(totalSeconds), 1000);
    if (tenths >= 10)
        return locale.toString(int(tenths / 10)) + locale.percent();
    if (tenths >= 1)
        return locale.toString(double(tenths) / 10, 'f', 1) + locale.percent();
    return QStringLiteral("<") + locale.toString(0.1, 'f', 1) + locale.percent();
}

QString PercentText(int percent)
{
    return TwoDigits(percent) + QStringLiteral("%");
}

int WastedPercent64(qint64 wastedSeconds, qint64 totalSeconds)
{
    while (totalSeconds > std::numeric_limits<qint32>::max()) {
        wastedSeconds /= 2;
        totalSeconds /= 2;
    }
    return WastedPercent(qint32(std::min(wastedSeconds, totalSeconds)), qint32(totalSeconds));
}

int WastedPercent(qint32 wastedSeconds, qint32 totalSeconds)
{
    if (wastedSeconds <= 0 || totalSeconds <= 0)
        return 0;
    if (wastedSeconds >= totalSeconds)
        return 100;

    // Exact integers stand in for the 64-bit significand, so the result does not depend on what long double is.
    __extension__ using u128 = unsigned __int128;
    const u128 wasted = static_cast<u128>(wastedSeconds);
    const u128 total = static_cast<u128>(totalSeconds);
    const u128 top = u128(1) << 64;

    // q = wasted / total rounded to nearest-even with 64 significant bits: q = m * 2^-e with 2^63 <= m < 2^64.
    int e = 63;
    while ((wasted << e) < (total << 63))
        ++e;
    u128 m = (wasted << e) / total;
    const u128 remainder = (wasted << e) % total;
    if (2 * remainder > total || (2 * remainder == total && (m & 1) != 0))
        ++m;
    if (m == top) {
        m >>= 1;
        --e;
    }

    // q * 100 rounded to 64 significant bits the same way, then truncated toward zero.
    u128 product = m * 100;
    int shift = 0;
    while ((product >> shift) >= top)
        ++shift;
    if (shift > 0) {
        const u128 dropped = product & ((u128(1) << shift) - 1);
        const u128 half = u128(1) << (shift - 1);
        product >>= shift;
        if (dropped > half || (dropped == half && (product & 1) != 0))
            ++product;
    }
    return static_cast<int>(product >> (e - shift));
}

qint64 TSecondCounter::Take(qint64 nowMs)
{
    const qint64 seconds = (nowMs - FCountedUntil + TickSlackMs) / 1000;
    if (seconds <= 0)
        return 0;
    FCountedUntil += seconds * 1000;
    return seconds;
}
