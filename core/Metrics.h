// SPDX-License-Identifier: Unlicense
// The record and the window's state in Prometheus' text format, for node_exporter's textfile collector and for a
// scrape of "quobble metrics"; the record read under its lock, and the textfile put in place atomically.
#pragma once

#include "core/History.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <atomic>
#include <future>

// What the metrics show: the whole record, whether anything waits now, and today's share.
struct TMetricsFigures
{
    THistoryDays Days;
    QDate Today;
    bool Waiting = false;
    // Wasted seconds by what was waited for, over the whole record; empty where no causes are recorded. Kept apart
    // from the days' sums so that adding up the wasted seconds never counts one twice.
    QMap<QString, qint64> CauseWasted;
};

// The file node_exporter's textfile collector reads from the folder it is given.
inline const QString MetricsTextfileName = QStringLiteral("quobble.prom");

// The figures in the Prometheus text exposition format (version 0.0.4): each metric with its HELP and TYPE lines,
// counters summed over the whole record so they only grow, today's share as a ratio from 0 to 1 (0 for a day with
// nothing counted), the causes as one counter with a label. No timestamps: the textfile collector refuses them.
QByteArray MetricsText(const TMetricsFigures& figures);

// A label value as the text format writes it between double quotes: backslash, double quote and line feed escaped.
QString EscapeLabelValue(const QString& value);

// The days of the history file, read under the lock its writers take, so a save in progress is never read half-way.
// A missing file is an empty record. Failure says why the file could not be read; the days are then empty.
// With causes, causes.csv beside it is read under the same lock and summed by cause over all its days, so the days
// and their causes are those of one save; a missing causes file has none. CausesFailure says why it could not be
// read; the causes are then empty and the days are read all the same.
struct TRecordRead
{
    THistoryDays Days;
    QString Failure;
    QMap<QString, qint64> CauseWasted;
    QString CausesFailure;
};
TRecordRead ReadRecord(const QString& historyFile, bool withCauses = false);

// The wasted seconds of a causes file's text by cause, over all its days; causes of no seconds left out.
QMap<QString, qint64> SumAllCauses(const QByteArray& causesText);

// Puts text in folder/quobble.prom by a temporary file in the same folder and a rename, so the collector never reads
// half a file. The folder must exist: a mistyped one is said, not made. An empty text on success, else why not.
QString WriteMetricsTextfile(const QString& folder, const QByteArray& text);

// The textfile a running window keeps current: each Refresh reads the record and writes the file on a thread of its
// own, so neither the disk nor a writer holding the history's lock holds up the caller. A refresh asked for while one
// is under way is skipped: the next one writes newer figures anyway.
class TMetricsTextfile
{
public:
    TMetricsTextfile(QString folder, QString historyFile);
    // Waits for a write under way.
    ~TMetricsTextfile();
    TMetricsTextfile(const TMetricsTextfile&) = delete;
    TMetricsTextfile& operator=(const TMetricsTextfile&) = delete;

    const QString& Folder() const { return FFolder; }
    // Starts a write with the given state; false when one is still under way.
    bool Refresh(bool waiting, const QDate& today);
    // Waits for the write under way, if any; its failure, or an empty text. A causes file that could not be read
    // leaves the causes out of a file written all the same, and says so here.
    QString Wait();

private:
    QString FFolder;
    QString FHistoryFile;
    std::future<QString> FWrite;
};
