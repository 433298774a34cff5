// SPDX-License-Identifier: Unlicense
// The causes of each day's wasted seconds, and the CSV text they are kept in beside the history file.
#pragma once

#include "core/Cause.h"
#include "core/CsvText.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

// The wasted seconds of one day by cause.
using TDayCauses = QMap<QString, qint64>;
using TCauseDays = QMap<QDate, TDayCauses>;

// The most causes a day keeps; the rest are summed as OtherCause.
constexpr qsizetype MaxCausesPerDay = 50;

// Adds more to causes, each count stopping at MaxHistoryCount either way: what a run has not saved yet may hold a
// count below zero (seconds moved to another cause after they were saved). KeepLargestCauses drops those.
void AddCauses(TDayCauses& causes, const TDayCauses& more);
void AddCauseDays(TCauseDays& days, const TCauseDays& more);
// Keeps the MaxCausesPerDay largest causes (OtherCause among them, when it is one), the rest added to OtherCause;
// causes of no seconds are dropped.
void KeepLargestCauses(TDayCauses& causes);

// The causes file's text: "date,cause,wasted_seconds" first, then one line per date and cause, dates ascending and
// the causes of a date by name, the cause quoted as RFC 4180 quotes (when it holds a comma, a semicolon, a tab, a
// quote or blanks at an end); LF line ends, UTF-8 without a byte order mark. "2026-12-16,make,4200".
//
// Read as the history file is: what a spreadsheet makes of it when it saves it back reads too (byte order marks,
// UTF-16, quotes, semicolons or tabs where the header names the columns with them, CR LF); two lines of one date and
// cause are added up; a cause is cleaned as every cause is (CleanCause); lines that do not read are kept as they are,
// after the dates, and count for nothing.
class TCausesText
{
public:
    static const QByteArray Header;

    static TCausesText Parse(const QByteArray& bytes);
    // Reads bytes as Parse does, handing each line that reads to take as it comes, without keeping the days: a
    // report of twenty years sums them at the cost of reading them. The lines that do not read go to foreign.
    static void Read(const QByteArray& bytes,
                     const std::function<void(const QDate&, const QString&, qint64)>& take,
                     QList<QByteArray>* foreign = nullptr);
    QByteArray Bytes() const;

    // Adds causes (two runs both add theirs); each day then keeps its MaxCausesPerDay largest.
    void Add(const TCauseDays& days);

    const TCauseDays& Days() const { return FDays; }
    qsizetype LineCount() const { return FLines; }
    const QList<QByteArray>& ForeignLines() const { return FForeign; }

    // The causes alone as a CSV to hand to other programs: the header and one line per date and cause, CR LF line
    // ends (RFC 4180). No cause starts as a spreadsheet formula does (CleanCause drops those characters).
    static QByteArray ExportBytes(const TCauseDays& days);

private:
    TCauseDays FDays;
    qsizetype FLines = 0; // of days and causes
    QList<QByteArray> FForeign;
};
