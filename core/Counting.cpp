// SPDX-License-Identifier: Unlicense
// Two-digit fields, durations, the share as 80-bit extended arithmetic gives it, and the second counter.
#include "core/Counting.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <iterator>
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
    // Written into one buffer: the window shows two of these every second, and the idle program should cost no more
    // than a window that changes one text. Hours go beyond an int: a record may hold up to MaxHistoryCount seconds.
    char text[48];
    char* end = text;
    if (seconds < 0)
        *end++ = '-';
    const quint64 magnitude = seconds < 0 ? 0 - quint64(seconds) : quint64(seconds);
    const quint64 hours = magnitude / 3600;
    if (hours < 10)
        *end++ = '0';
    end = std::to_chars(end, std::end(text), hours).ptr;
    const auto twoDigits = [&end](quint64 n) {
        *end++ = char('0' + n / 10);
        *end++ = char('0' + n % 10);
    };
    *end++ = 'h';
    *end++ = ' ';
    twoDigits(magnitude / 60 % 60);
    *end++ = 'm';
    *end++ = ' ';
    twoDigits(magnitude % 60);
    *end++ = 's';
    return QString::fromLatin1(text, end - text);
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
