// SPDX-License-Identifier: Unlicense
// TCauseReport: a period's figures summed and its causes ranked, and the three forms they are given in.
#include "core/Report.h"

#include "core/Counting.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

// Turns per-day figures and causes into one ranked report and renders it as text, CSV or JSON.
// Both ways in, from day maps or from a causes file through SumCauses, end in the MakeReport that
// takes summed causes, so OtherCause is filled up and the ranking done in one place. The writers
// keep the list's order and take their percents from SharePercent. Nothing is kept between calls;
// AddUnsaved has to change the maps before a report is made from them.
TReportPeriod TReportPeriod::LastDays(const QDate& today, qint64 count)
{
    // The period includes today, so a count of 7 goes back 6 days. Zero and negative counts are
    // taken as 1, which gives today alone.
    return {today.addDays(1 - std::max<qint64>(count, 1)), today};
}

TReportPeriod TReportPeriod::AllOf(const THistoryDays& days, const QDate& today)
{
    if (days.isEmpty())
        return {today, today};
    // The record's ends are widened to take in today, so First never comes after Last, even where
    // the record lies wholly in the past or holds later days.
    return {std::min(days.firstKey(), today), std::max(days.lastKey(), today)};
}

TCauseReport MakeReport(const THistoryDays& days, const TCauseDays& causes, const TReportPeriod& period)
{
    QHash<QString, qint64> summed;
    for (auto day = causes.lowerBound(period.First); day != causes.end() && day.key() <= period.Last; ++day) {
        for (auto cause = day->begin(); cause != day->end(); ++cause) {
            if (cause.value() > 0) {
                qint64& count = summed[cause.key()];
                count = AddCount(count, cause.value());
            }
        }
    }
    return MakeReport(days, summed, period);
}

QHash<QString, qint64> SumCauses(const QByteArray& causesFile, const TReportPeriod& period)
{
    QHash<QString, qint64> summed;
    TCausesText::Read(causesFile, [&](const QDate& date, const QString& cause, qint64 seconds) {
        if (date >= period.First && date <= period.Last && seconds > 0) {
            qint64& count = summed[cause];
            count = AddCount(count, seconds);
        }
    });
    return summed;
}

TCauseReport
MakeReport(const THistoryDays& days, const QHash<QString, qint64>& periodCauses, const TReportPeriod& period)
{
    TCauseReport report;
    report.Period = period;
    const TDayFigures sum = SumOfDays(days, period.First, period.Last);
    report.Wasted = sum.Wasted;
    report.Total = sum.Total;

    QHash<QString, qint64> summed = periodCauses;
    qint64 named = 0;
    for (const qint64 count : periodCauses)
        named = AddCount(named, count);
    // Days from before causes were kept, or a file edited by hand: what no cause names is "other"'s, so the causes
    // add up to the wasted time the report gives.
    if (named < report.Wasted) {
        qint64& other = summed[OtherCause];
        other = AddCount(other, report.Wasted - named);
    }
    for (auto cause = summed.begin(); cause != summed.end(); ++cause)
        report.Causes.append({cause.key(), cause.value()});
    // A QHash gives its entries in no fixed order, so equal seconds need the name to decide; names
    // are unique here, which makes the order the same on each run.
    std::sort(report.Causes.begin(), report.Causes.end(), [](const TRankedCause& a, const TRankedCause& b) {
        return a.Seconds != b.Seconds ? a.Seconds > b.Seconds : a.Cause < b.Cause;
    });
    return report;
}

QList<TRankedCause> TopCauses(const QList<TRankedCause>& causes, qsizetype count)
{
    QList<TRankedCause> top;
    qint64 other = 0;
    bool anyOther = false;
    // With a count of 2, a ranking of "a" 50, OtherCause 40, "b" 30, "c" 10 gives "a", "b" and
    // then OtherCause 50. OtherCause takes no place of the count, so the result can hold count + 1
    // entries. The input must be ranked already.
    for (const TRankedCause& cause : causes) {
        if (cause.Cause != OtherCause && top.size() < count) {
            top.append(cause);
        } else {
            other = AddCount(other, cause.Seconds);
            anyOther = true;
        }
    }
    if (anyOther)
        top.append({OtherCause, other});
    return top;
}

void AddUnsaved(THistoryDays& days,
                TCauseDays& causes,
                const THistoryDays& unsavedDays,
                const TCauseDays& unsavedCauses)
{
    for (auto day = unsavedDays.begin(); day != unsavedDays.end(); ++day)
        days[day.key()] += day.value();
    // Merging comes before the trimming below, so KeepLargestCauses judges a day by its saved and
    // unsaved causes together.
    AddCauseDays(causes, unsavedCauses);
    for (auto day = causes.begin(); day != causes.end();) {
        KeepLargestCauses(*day);
        day = day->isEmpty() ? causes.erase(day) : std::next(day);
    }
}

int SharePercent(qint64 part, qint64 whole)
{
    // A part above the whole is cut to it, so 90 of 60 is worked out as 60 of 60; a whole of zero
    // or less gives 0 and never reaches WastedPercent64.
    return whole > 0 ? WastedPercent64(std::min(part, whole), whole) : 0;
}

QString ReportText(const TCauseReport& report)
{
    const TReportPeriod& period = report.Period;
    QString text = period.DayCount() == 1
        ? period.First.toString(Qt::ISODate)
        : QStringLiteral("%1 to %2 (%3 days)")
              .arg(period.First.toString(Qt::ISODate), period.Last.toString(Qt::ISODate))
              .arg(period.DayCount());
    text += QStringLiteral("\nwasted %1 of %2 (%3%)\n")
                .arg(FormatHours(report.Wasted), FormatHours(report.Total))
                .arg(SharePercent(report.Wasted, report.Total));
    if (report.Causes.isEmpty())
        return text;
    qsizetype width = QStringLiteral("cause").size();
    QStringList times;
    for (const TRankedCause& cause : report.Causes) {
        width = std::max(width, cause.Cause.size());
        times << FormatHours(cause.Seconds);
    }
    // Eleven characters is the length of "01h 10m 00s". A longer time is not cut, as
    // rightJustified only pads; it pushes its own row out of line.
    const qsizetype timeWidth = std::max<qsizetype>(QStringLiteral("time").size(), 11);
    text += u'\n' + QStringLiteral("cause").leftJustified(width) + QStringLiteral("  ")
        + QStringLiteral("time").leftJustified(timeWidth) + QStringLiteral("  share\n");
    for (qsizetype i = 0; i < report.Causes.size(); ++i) {
        text += report.Causes[i].Cause.leftJustified(width) + QStringLiteral("  ") + times[i].rightJustified(timeWidth)
            + QStringLiteral("  ")
            + QStringLiteral("%1%").arg(SharePercent(report.Causes[i].Seconds, report.Wasted)).rightJustified(5)
            + u'\n';
    }
    return text;
}

QByteArray ReportCsv(const TCauseReport& report)
{
    QByteArray csv = "what,cause,seconds,percent\r\n";
    csv += "wasted,," + QByteArray::number(report.Wasted) + ','
        + QByteArray::number(SharePercent(report.Wasted, report.Total)) + "\r\n";
    csv += "total,," + QByteArray::number(report.Total) + ",100\r\n";
    for (const TRankedCause& cause : report.Causes) {
        // Only the cause is free text that could hold a comma or a quote, so it alone goes through
        // CsvField.
        csv += "cause," + CsvField(cause.Cause.toUtf8()) + ',' + QByteArray::number(cause.Seconds) + ','
            + QByteArray::number(SharePercent(cause.Seconds, report.Wasted)) + "\r\n";
    }
    return csv;
}

QByteArray ReportJson(const TCauseReport& report)
{
    QJsonArray causes;
    for (const TRankedCause& cause : report.Causes) {
        causes.append(QJsonObject {
            {QStringLiteral("cause"), cause.Cause},
            {QStringLiteral("wasted_seconds"), cause.Seconds},
            {QStringLiteral("percent"), SharePercent(cause.Seconds, report.Wasted)},
        });
    }
    // QJsonObject keeps its keys sorted, so the output lists them by name and not in the order
    // written here; the causes array does keep the ranking.
    const QJsonObject object {
        {QStringLiteral("first"), report.Period.First.toString(Qt::ISODate)},
        {QStringLiteral("last"), report.Period.Last.toString(Qt::ISODate)},
        {QStringLiteral("days"), report.Period.DayCount()},
        {QStringLiteral("wasted_seconds"), report.Wasted},
        {QStringLiteral("total_seconds"), report.Total},
        {QStringLiteral("wasted_percent"), SharePercent(report.Wasted, report.Total)},
        {QStringLiteral("causes"), causes},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
