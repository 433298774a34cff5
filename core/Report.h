// SPDX-License-Identifier: Unlicense
// TCauseReport: the wasted and total time of a period of days, and the causes of the wasted time ranked; as text for
// people, CSV and JSON for scripts.
#pragma once

#include "core/Causes.h"
#include "core/History.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The days a report covers, both included.
struct TReportPeriod
{
    QDate First;
    QDate Last;

    // The last count days, today among them.
    static TReportPeriod LastDays(const QDate& today, qint64 count);
    // From first to today.
    static TReportPeriod Since(const QDate& first, const QDate& today) { return {first, today}; }
    // Every day the record holds (today when it holds none).
    static TReportPeriod AllOf(const THistoryDays& days, const QDate& today);
    qint64 DayCount() const { return First.daysTo(Last) + 1; }
};

struct TRankedCause
{
    QString Cause;
    qint64 Seconds = 0;
    bool operator==(const TRankedCause& other) const = default;
};

// What a period holds.
struct TCauseReport
{
    TReportPeriod Period;
    qint64 Wasted = 0;
    qint64 Total = 0;
    // Largest first, of equals the first by name; they add up to Wasted. Wasted seconds of days with no causes kept
    // (days from before causes were kept) are OtherCause's.
    QList<TRankedCause> Causes;
};

// The report of a period from the days and their causes.
TCauseReport MakeReport(const THistoryDays& days, const TCauseDays& causes, const TReportPeriod& period);
// The same from the period's causes summed already.
TCauseReport
MakeReport(const THistoryDays& days, const QHash<QString, qint64>& periodCauses, const TReportPeriod& period);
// Sums the causes of the period's days as a causes file's bytes hold them, without keeping the days.
QHash<QString, qint64> SumCauses(const QByteArray& causesFile, const TReportPeriod& period);

// The top of a ranking: its first count causes, the rest added to OtherCause (itself among the rest wherever it
// ranks), last.
QList<TRankedCause> TopCauses(const QList<TRankedCause>& causes, qsizetype count);

// What the files hold with figures not saved yet added: those a running window has counted since its last save.
void AddUnsaved(THistoryDays& days,
                TCauseDays& causes,
                const THistoryDays& unsavedDays,
                const TCauseDays& unsavedCauses);

// The share of part in whole in whole percent, as the window shows shares; 0 for an empty whole.
int SharePercent(qint64 part, qint64 whole);

// For people: the period, the wasted and total time with the share, then the causes in aligned columns, the times as
// the window shows them ("01h 10m 00s"); LF line ends.
QString ReportText(const TCauseReport& report);
// For spreadsheets: "what,cause,seconds,percent", a line "wasted" (percent of total), one "total", then one "cause"
// line per cause (percent of wasted); CR LF line ends.
QByteArray ReportCsv(const TCauseReport& report);
// For scripts: one object {"first", "last", "days", "wasted_seconds", "total_seconds", "wasted_percent", "causes":
// [{"cause", "wasted_seconds", "percent"}]}, dates in ISO form, times in seconds, percents whole.
QByteArray ReportJson(const TCauseReport& report);
