// SPDX-License-Identifier: Unlicense
// The arithmetic behind the main window's display: no widgets, so it can be checked on its own.
#pragma once

#include <QString>

class QLocale;

// The decimal form of n, with a leading "0" below ten: 7 -> "07", 100 -> "100".
QString TwoDigits(int n);

// Hours of the day, minutes and seconds as "01h 02m 05s"; whole days are dropped.
QString FormatDuration(qint32 seconds);

// The same form without dropping days: 100 hours read "100h 00m 00s". For totals over many days.
QString FormatHours(qint64 seconds);

// A share as the window shows it: "07%", "42%", "100%".
QString PercentText(int percent);

// A share as the history shows it, outside the main window's own labels: a plain percentage in the locale's form,
// whole ("52%", "1%"), with the one decimal that tells a small share from none below one percent ("0.9%"), "<0.1%"
// below that, and "0%" for none. Any counts may come in; a share above the whole reads "100%".
QString ShareText(qint64 wastedSeconds, qint64 totalSeconds, const QLocale& locale);

// Whole percent of wasted in total, exactly as the 80-bit extended computation trunc(round(round(w / t) * 100))
// gives it, on any compiler; total must be at least 1.
int WastedPercent(qint32 wastedSeconds, qint32 totalSeconds);

// The same for counts beyond 32 bits (totals of years); both are halved until they fit, which keeps the share.
int WastedPercent64(qint64 wastedSeconds, qint64 totalSeconds);

// Turns the readings of a clock that never goes back into whole seconds to count. A tick that comes late (a busy
// machine is exactly when people wait) is given every whole second that has passed since the last one counted, so
// no time is lost; one a few milliseconds short of the second still counts it, since a timer may fire early.
class TSecondCounter
{
public:
    explicit TSecondCounter(qint64 startMs = 0) : FCountedUntil(startMs) { }

    // The whole seconds between the last counted one and nowMs; they are counted from now on.
    qint64 Take(qint64 nowMs);

private:
    qint64 FCountedUntil;
};
