// SPDX-License-Identifier: GPL-3.0-or-later
// The per-day history: this run's seconds and clicks by the date they belong to, and the CSV text they are kept in.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>

// What happened on one calendar day, over every run of the program.
struct TDayFigures
{
    qint64 Wasted = 0; // seconds counted while the button was held
    qint64 Total = 0; // seconds counted
    qint64 Clicks = 0; // completed clicks on the button

    TDayFigures& operator+=(const TDayFigures& other);
    bool operator==(const TDayFigures& other) const = default;
};

using THistoryDays = QMap<QDate, TDayFigures>;

// Figures of several days added up; the days from first to last, both included.
TDayFigures SumOfDays(const THistoryDays& days, const QDate& first, const QDate& last);

// The seconds and clicks of this run that the history file does not hold yet, by the local date they happened on.
// The counting gives whole seconds from a clock that never goes back; the wall clock only names the date each of
// them belongs to, so a clock set back or forward never counts a second twice nor drops one.
class THistoryRecord
{
public:
    // seconds whole seconds that end at now (the time of the tick that counts them), all of them wasted or none: a
    // tick that catches up on a stall spreads them over the dates they covered, split at local midnight.
    void AddSeconds(const QDateTime& now, qint64 seconds, bool wasted);
    // One second already counted by AddSeconds, that ended at end, was wasted.
    void AddWasted(const QDateTime& end);
    void AddClick(const QDateTime& now);

    const THistoryDays& Days() const { return FDays; }
    bool IsEmpty() const { return FDays.isEmpty(); }
    void Clear() { FDays.clear(); }

private:
    THistoryDays FDays;
    // The local day the last seconds fell on, as instants: seconds wholly inside it need no calendar arithmetic,
    // which is most of what a tick would cost.
    QDate FDay;
    qint64 FDayStartMs = 0;
    qint64 FDayEndMs = 0;
};

// The history file's text: a CSV a spreadsheet opens as it is. The first line names the columns, then one line per
// date, ascending, in ISO form: "2026-12-16,754,28800,41" (date, wasted seconds, total seconds, clicks), LF line
// ends. Lines that do not read as such (a hand edit, a foreign tool, a cut copy) are kept as they are, after the
// dates, and count for nothing.
class THistoryText
{
public:
    static const QByteArray Header;

    static THistoryText Parse(const QByteArray& bytes);
    QByteArray Bytes() const;

    // Adds figures to what the text holds (two runs of the program both add their seconds).
    void Add(const THistoryDays& days);

    const THistoryDays& Days() const { return FDays; }
    const QList<QByteArray>& ForeignLines() const { return FForeign; }

private:
    THistoryDays FDays;
    QList<QByteArray> FForeign;
};
