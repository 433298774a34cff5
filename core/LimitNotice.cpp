// SPDX-License-Identifier: Unlicense
// The rule of the notification at the limit, and its text.
#include "core/LimitNotice.h"

#include "core/Counting.h"

// Decides from the day's figures whether a notification is due, and words its summary and body.
// Nothing is remembered between calls: the caller passes in the day of the last notice and has to
// update it, or the rule holds again at the next call.
bool LimitNoticeDue(const TDayFigures& todayFigures, qint32 limit, const QDate& today, const QDate& lastNotice)
{
    // A total of 1799 seconds is still too little, 1800 is enough.
    if (lastNotice == today || todayFigures.Total < LimitNoticeMinimumSeconds)
        return false;
    return WastedPercent64(todayFigures.Wasted, todayFigures.Total) >= limit;
}

QString LimitNoticeSummary(const TDayFigures& todayFigures, qint32 limit)
{
    const int percent = todayFigures.Total > 0 ? WastedPercent64(todayFigures.Wasted, todayFigures.Total) : 0;
    return QStringLiteral("Quobble: %1 % of today went into waiting (limit %2 %)").arg(percent).arg(limit);
}

QString LimitNoticeBody(const QString& topCause, qint64 topCauseSeconds)
{
    if (topCause.isEmpty() || topCauseSeconds <= 0)
        return QString();
    return QStringLiteral("Most of it: %1 (%2)").arg(topCause, FormatHours(topCauseSeconds));
}
