// SPDX-License-Identifier: Unlicense
// THistoryStore: this run's figures added to the history file under its lock, on a thread of their own, the file read
// only when needed.
#pragma once

#include "core/Causes.h"
#include "core/History.h"
#include "core/Waiting.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <future>

// The per-day history file of this run: the seconds and clicks counted go into it at least once a minute and at
// the close, added to what the file holds under the same lock and atomic replacement as the settings file, so two
// running copies both add theirs and a crash loses at most the last minute. Nothing is read at start: the file is
// read on the first save or when the history is shown.
//
// A file too large to be a real record (more days than 1900 to 2200 hold, or more bytes than those days take at
// their widest, notes beside them included) is refused: it is neither read nor written, and saving to it fails with
// that reason.
//
// The causes of the wasted seconds go beside it, into causes.csv in the same folder (TCausesText), in the same save
// and under the history file's lock, so the two never part: the causes of a day add up to its wasted seconds. A causes
// file that cannot be written (too large, unreadable) does not stop the history's save: its figures wait for a save
// that can write them.
class THistoryStore
{
public:
    using TWallClock = std::function<QDateTime()>;

    // The days from 1900-01-01 to 2200-12-31.
    static constexpr qsizetype MaxDays = 109'938;
    // Those days at the widest the program writes them take 6.5 MB.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;
    // How long a save waits for another running copy's write to the file, longer than the largest file it accepts
    // takes to write; a lock held longer is no longer a write in progress.
    static constexpr std::chrono::milliseconds LockPatience {5000};
    // A causes file larger than this is refused as the history file is: fifty causes a day with long names for
    // twenty years stay well below it.
    static constexpr qint64 MaxCausesFileSize = 64 * 1024 * 1024;

    // The file is $XDG_DATA_HOME/Quobble/history.csv unless one is given; the wall clock names the dates, in local
    // time whether it gives its instants in UTC or local time.
    explicit THistoryStore(QString fileName = QString(), TWallClock now = {});
    // Waits for a save under way.
    ~THistoryStore();
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    const QString& FileName() const { return FFileName; }
    // causes.csv beside the history file.
    const QString& CausesFileName() const { return FCausesFileName; }

    // The seconds a tick counted on the dates they ended on, and those of this run's seconds it made wasted, each on
    // the date it was counted on; nowMs is the reading of the tick's clock when it counted them.
    void CountTick(const TWaitingUnion::TTick& tick, qint64 nowMs);
    void CountClick();

    // Starts adding what this run has not saved yet to the file on a thread of its own, so neither the disk nor
    // another running copy's lock holds up the caller; one save at a time, so figures counted while one is under way
    // wait for the next. When it ends, `finished` is called on this thread (from its event loop) with the reason it
    // failed, or an empty text; a lock that stays held by another writer for LockPatience is not a failure: the
    // figures wait for the next save. A failed save keeps the figures for the next one.
    void StartSave(std::function<void(const QString& failure)> finished = {});
    // Waits for a save under way, then adds the rest, waiting at most LockPatience for another writer's lock. False
    // when anything is left unsaved; ErrorString() says why.
    bool Save();
    const QString& ErrorString() const { return FError; }

    // The days as the file held them when last read, with this run's unsaved figures added: what to show.
    THistoryDays Days();
    // One day of Days(), without copying the rest.
    TDayFigures Day(const QDate& date);
    // The dates this run has figures for that the file does not hold yet: the only days that change between reads.
    QList<QDate> UnsavedDates() const;
    // Changes whenever the days read from the file change (a read, a save that found other copies' figures).
    quint64 Generation() const { return FGeneration; }
    // Reads the file again before the next Days(), for what other running copies saved meanwhile.
    void Reread() { FRead = false; }
    // Whether the days of the file are known: read, or found by a save that ended. Until then, while a save is under
    // way, Days() holds this run's figures alone.
    bool IsRead() const { return FRead; }
    // The lines of the file, as last read, that do not read as days; and why it could not be read, if it could not.
    qsizetype UnreadLines();
    QString ReadFailure();
    QDate Today() const { return FNow().toLocalTime().date(); }
    // The days as an export writes them (THistoryText::ExportBytes).
    QByteArray Csv();

    // The causes as the causes file held them when last read, with this run's unsaved ones added.
    TCauseDays Causes();
    // One day of Causes(), without copying the rest.
    TDayCauses DayCauses(const QDate& date);
    // Why the causes file could not be read, if it could not.
    QString CausesReadFailure();
    // The causes as an export writes them (TCausesText::ExportBytes).
    QByteArray CausesCsv();

private:
    struct TSaveResult
    {
        QString Failure; // empty when saved
        bool Busy = false; // another writer held the lock throughout
        THistoryText Text; // what the file holds now, when saved
        std::optional<QString> CausesFailure; // when causes were to be saved: empty when saved
        TCausesText Causes; // what the causes file holds now, when saved
    };

    static TSaveResult write(const QString& fileName,
                             const THistoryDays& days,
                             const QString& causesFileName,
                             const TCauseDays& causes,
                             std::chrono::milliseconds patience);
    // Adds causes to the causes file while the history file's lock is held; the reason when it fails.
    static QString writeCauses(const QString& causesFileName,
                               const TCauseDays& causes,
                               std::chrono::milliseconds patience,
                               TCausesText& written);
    void takeResult(TSaveResult result);
    void readOnce();
    // Takes the result of the save under way, once it is ready.
    void finishSave();
    THistoryDays unsaved() const;
    void setRead(THistoryText text, QString failure);

    QString FFileName;
    QString FCausesFileName;
    TWallClock FNow;
    THistoryRecord FPending;
    TCountedDates FCountedOn; // the dates this run's seconds were counted on, while they may still become wasted
    THistoryDays FSaving; // handed to a save that has not succeeded yet
    TCauseDays FPendingCauses; // this run's causes not handed to a save; a count moved away may be below zero
    TCauseDays FSavingCauses;
    TCausesText FLastReadCauses;
    QString FCausesReadFailure;
    std::future<TSaveResult> FSave;
    std::function<void(const QString&)> FFinished;
    QObject FReceiver; // where the save's thread posts its end
    QString FError;
    THistoryText FLastRead;
    QString FReadFailure;
    quint64 FGeneration = 1;
    bool FRead = false;
};
