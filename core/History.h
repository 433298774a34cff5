// SPDX-License-Identifier: Unlicense
// The per-day history: this run's seconds and clicks by the date they belong to, and the CSV text they are kept in.
#pragma once

#include "core/CsvText.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <map>

// What happened on one calendar day, over every run of the program.
struct TDayFigures
{
    qint64 Wasted = 0; // seconds of Total counted while anything waited: the button, a wait, the switch
    qint64 Total = 0; // seconds counted
    qint64 Clicks = 0; // completed clicks on the button

    // Adds each count, stopping at MaxHistoryCount.
    TDayFigures& operator+=(const TDayFigures& other);
    bool operator==(const TDayFigures& other) const = default;
};

using THistoryDays = QMap<QDate, TDayFigures>;

// Figures of several days added up, each count stopping at MaxHistoryCount; the days from first to last, both
// included.
TDayFigures SumOfDays(const THistoryDays& days, const QDate& first, const QDate& last);

// The seconds and clicks of this run that the history file does not hold yet, by the local date they happened on.
// The counting gives whole seconds from a clock that never goes back; the wall clock only names the date each of
// them belongs to, so a clock set back or forward never counts a second twice nor drops one.
class THistoryRecord
{
public:
    // The seconds of one date.
    struct TDateCount
    {
        QDate Date;
        qint64 Count = 0;
    };

    // seconds whole seconds that end at now (the time of the tick that counts them), all of them wasted or none: a
    // tick that catches up on a stall spreads them over the dates they covered, split at local midnight. Returns the
    // dates they went to with how many each, the date of the last of them first.
    QList<TDateCount> AddSeconds(const QDateTime& now, qint64 seconds, bool wasted);
    // One second that AddSeconds counted on date was wasted.
    void AddWasted(const QDate& date);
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

// The date each second counted in a run went to, by the second's end on the run's own clock (the one that never goes
// back and stops while the machine sleeps), kept for as long as a wait may still make the second wasted. A second that
// becomes wasted later (a recorded wait reaching back, an open wait) goes to the date it was counted on, whatever the
// wall clock did since (a suspend, a clock set back, a change of the time zone's offset): so no day ever holds more
// wasted seconds than it counted. The seconds of one date in a row are one run; a run holds a day at most.
class TCountedDates
{
public:
    // count seconds ending at lastEndMs, lastEndMs - 1000, ... were counted on date.
    void Add(qint64 lastEndMs, qint64 count, const QDate& date);
    // The date the second ending at endMs was counted on; invalid when no such second is known.
    QDate DateOf(qint64 endMs) const;
    // Forgets the seconds that ended before ms.
    void ForgetBefore(qint64 ms);
    qsizetype RunCount() const { return qsizetype(FRuns.size()); }

private:
    struct TRun
    {
        qint64 LastEndMs = 0;
        QDate Date;
    };
    std::map<qint64, TRun> FRuns; // by the end of the first second of each run
};

// The history file's text: a CSV a spreadsheet opens as it is. The first line names the columns, then one line per
// date, ascending, in ISO form: "2026-12-16,754,28800,41" (date, wasted seconds, total seconds, clicks), LF line
// ends, UTF-8 without a byte order mark.
//
// What a spreadsheet makes of it when it saves it back reads as days too: byte order marks at the start of a line,
// UTF-16 with a byte order mark, fields in double quotes (RFC 4180), a semicolon or a tab between the fields where
// the first line names the columns with it (a line in the program's own form reads too), CR LF line ends. Two lines of
// one date are one day, their figures added up. Lines that still do not read as days (a hand edit, a foreign tool, a
// cut copy) are kept as they are, after the dates, and count for nothing; Bytes() writes the days in the program's own
// form.
class THistoryText
{
public:
    static const QByteArray Header;

    static THistoryText Parse(const QByteArray& bytes);
    QByteArray Bytes() const;

    // Adds figures to what the text holds (two runs of the program both add their seconds).
    void Add(const THistoryDays& days);

    const THistoryDays& Days() const { return FDays; }
    // The lines that do not read as days, byte for byte (a UTF-16 file's as UTF-8).
    const QList<QByteArray>& ForeignLines() const { return FForeign; }

    // The days alone as a CSV to hand to other programs: the header and one line per day, CR LF line ends (RFC 4180).
    // Every cell is a date or a count, so none needs quotes and none starts as a spreadsheet formula does.
    static QByteArray ExportBytes(const THistoryDays& days);

private:
    THistoryDays FDays;
    QList<QByteArray> FForeign;
};
