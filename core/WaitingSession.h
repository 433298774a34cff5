// SPDX-License-Identifier: Unlicense
// TWaitingSession: what a run counts, whoever shows it: the clock and its tick, the union of waits, the window's
// counters and their reset point, the switch, the clicks, the limit, and the history they feed.
#pragma once

#include "core/HistoryStore.h"
#include "core/Settings.h"
#include "core/Waiting.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <map>

class QTimer;

// Milliseconds of a clock that never goes back and stops while the machine sleeps.
using TMonotonicClock = std::function<qint64()>;

// The figures as the window shows them after a tick, and what waits: one value for every view.
struct TWaitingSnapshot
{
    qint32 WastedSeconds = 0;
    qint32 TotalSeconds = 0;
    int Percent = 0; // the wasted share in whole percent
    bool Waiting = false; // anything waits now: the button held, the switch on, a wait of another program
    bool ButtonHeld = false;
    bool SwitchedOn = false;
    // What waits now: "button", "switch", then the labels of the other waits that count, oldest first.
    QStringList Labels;
    qint32 Clicks = 0;
    qint32 Limit = DefaultLimit;
    bool LimitReached = false;

    bool operator==(const TWaitingSnapshot&) const = default;
};

// Counts total and wasted seconds once a second. Wasted time is the union of what says the person waits (the button
// held, the switch, the waits of other programs, waits recorded after they ended): overlaps count once. The window's
// counters can be reset on their own; the history counts every second of the run on its date and saves at least
// once a minute, beside the caller. A failed save is said once a run (HistoryFailed) and never stops the counting.
class TWaitingSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int TickIntervalMs = 1000;
    // How often the history is saved, in counted seconds: a crash loses at most this much.
    static constexpr qint64 SaveEverySeconds = 60;

    // The clock counts the seconds; the wall clock only names the history's dates. The history file is the user's
    // unless one is given. The tick starts with Start().
    explicit TWaitingSession(TMonotonicClock clock = {},
                             THistoryStore::TWallClock wallClock = {},
                             const QString& historyFile = QString(),
                             QObject* parent = nullptr);
    ~TWaitingSession() override;

    // Starts the once-a-second tick.
    void Start();

    TWaitingSnapshot Snapshot() const;
    qint32 WastedSeconds() const { return FWastedSeconds; }
    qint32 TotalSeconds() const { return FTotalSeconds; }
    int Percent() const;
    qint32 Clicks() const { return FClicks; }
    // Anything waits now (a wait whose process is stopped does not).
    bool Waiting() const { return FTime.Active(); }
    bool ButtonHeld() const { return FTime.Held(); }
    bool SwitchedOn() const { return FSwitch != 0; }
    QStringList Labels() const;

    // The alarm limit in percent, always one of the menu's steps (10, 20, ..., 90).
    qint32 Limit() const { return FLimit; }
    // Takes the nearest step: a stored limit between them would leave the alarm at a value nobody can see or pick.
    void SetLimit(qint32 limit);
    // The nearest of the steps: halves round up, anything below 10 gives 10 and anything above 90 gives 90.
    static qint32 NearestLimit(qint32 limit);

    // The button: held at a tick, every second that tick counts is wasted.
    void SetButtonHeld(bool held);
    // The window's counters start again: the wasted ones, or both. The history keeps what was counted.
    void ResetWasted();
    void ResetTotal();
    void CountClick();

    // The switch: starts waiting, or stops the waiting it started. True when it is now on.
    bool ToggleSwitch();

    // Waits of other programs, counted with the button's by one rule. The label, as cleaned, names the wait while it
    // waits, and is its cause.
    TWaitingUnion::TSource BeginWait(const QString& label);
    // False for a wait that is unknown or over.
    bool EndWait(TWaitingUnion::TSource source);
    // A wait whose process is stopped is not counted from the tick that finds it stopped (the seconds since the tick
    // before); one that runs again is counted from now.
    void HoldWait(TWaitingUnion::TSource source, bool held);
    // A wait of milliseconds that ended just now, for the cause given.
    void RecordWait(qint64 milliseconds, const QString& cause = UnnamedCause);

    THistoryStore& History() { return FHistory; }
    // Adds what is unsaved to the history file now (the close); a failure is said as any save's is. False when
    // anything is left unsaved.
    bool SaveHistory();

public slots:
    // One tick: the seconds since the last are counted, the waits that ran too long end, the history is fed.
    void Tick();

signals:
    // A tick is about to count: what decides whether a wait counts is looked at now.
    void Ticking();
    // A tick counted seconds.
    void Ticked(const TWaitingSnapshot& snapshot);
    // Whether anything waits may have changed between ticks: a wait began, ended or was held, the switch moved.
    void WaitsChanged();
    // Waits that were open too long and were ended.
    void WaitsExpired(const QList<TWaitingUnion::TSource>& sources);
    // The switch went on or off: toggled, or ended after its longest time.
    void SwitchChanged(bool on);
    // The history could not be saved: "Unable to write to <file>: <why>", once a run.
    void HistoryFailed(const QString& message);

private:
    void historySaved(const QString& failure);

    TMonotonicClock FClock;
    QTimer* FTimer;
    TWaitingUnion FTime;
    qint32 FTotalSeconds = 0;
    qint32 FWastedSeconds = 0;
    qint64 FCountFromMs = 0; // the window's counters hold the seconds counted after this (their last reset)
    qint32 FClicks = 0;
    qint32 FLimit = DefaultLimit;
    TWaitingUnion::TSource FSwitch = 0; // the switch's wait while it is on
    std::map<TWaitingUnion::TSource, QString> FLabels; // of the other programs' open waits, oldest first
    THistoryStore FHistory;
    qint64 FSecondsSinceSave = 0;
    bool FHistoryFailureSaid = false;
};
