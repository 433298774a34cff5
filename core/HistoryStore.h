// SPDX-License-Identifier: GPL-3.0-or-later
// THistoryStore: this run's figures added to the history file under its lock, the file read only when needed.
#pragma once

#include "core/History.h"
#include "core/Waiting.h"

#include <QString>
#include <functional>

// The per-day history file of this run: the seconds and clicks counted go into it at least once a minute and at
// the close, added to what the file holds under the same lock and atomic replacement as the settings file, so two
// running copies both add theirs and a crash loses at most the last minute. Nothing is read at start: the file is
// read on the first save or when the history is shown.
class THistoryStore
{
public:
    using TWallClock = std::function<QDateTime()>;

    // The file is $XDG_DATA_HOME/Quobble/history.csv unless one is given; the wall clock names the dates.
    explicit THistoryStore(QString fileName = QString(), TWallClock now = {});

    const QString& FileName() const { return FFileName; }

    // The seconds a tick counted, and those of them that were wasted, on the dates they ended on; nowMs is the
    // reading of the tick's clock when it counted them.
    void CountTick(const TWaitingUnion::TTick& tick, qint64 nowMs);
    void CountClick();

    // Adds what this run has not saved yet to the file. False when the file cannot be read or written; the figures
    // then wait for the next save.
    bool Save();

    // The days as the file held them when last read, with this run's unsaved figures added: what to show.
    THistoryDays Days();
    // Reads the file again before the next Days(), for what other running copies saved meanwhile.
    void Reread() { FRead = false; }
    QDate Today() const { return FNow().date(); }
    // The file's text with this run's unsaved figures added: what an export writes.
    QByteArray Csv();

private:
    void readOnce();
    // What the file held when last read, with this run's unsaved figures added.
    THistoryText shown();

    QString FFileName;
    TWallClock FNow;
    THistoryRecord FPending;
    THistoryText FLastRead;
    bool FRead = false;
};
