// SPDX-License-Identifier: Unlicense
// TWaitingSession: the tick, the counters and their resets, the switch and the waits, the history's saves.
#include "core/WaitingSession.h"

#include "core/Alarm.h"
#include "core/Counting.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

qint64 steadyMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

TWaitingSession::TWaitingSession(TMonotonicClock clock,
                                 THistoryStore::TWallClock wallClock,
                                 const QString& historyFile,
                                 QObject* parent)
    : QObject(parent)
    , FClock(clock ? std::move(clock) : TMonotonicClock(steadyMilliseconds))
    , FTimer(new QTimer(this))
    , FTime(FClock())
    , FCountFromMs(FTime.CountedMs())
    , FHistory(historyFile, std::move(wallClock))
{
    FTimer->setObjectName(QStringLiteral("Timer"));
    FTimer->setTimerType(Qt::PreciseTimer);
    FTimer->setInterval(TickIntervalMs);
    connect(FTimer, &QTimer::timeout, this, &TWaitingSession::Tick);
}

TWaitingSession::~TWaitingSession() = default;

void TWaitingSession::Start()
{
    FTimer->start();
}

int TWaitingSession::Percent() const
{
    return FTotalSeconds > 0 ? WastedPercent(FWastedSeconds, FTotalSeconds) : 0;
}

QStringList TWaitingSession::Labels() const
{
    QStringList labels;
    if (ButtonHeld())
        labels << ButtonCause;
    if (SwitchedOn() && !FTime.IsHeld(FSwitch))
        labels << SwitchCause;
    for (const auto& [source, label] : FLabels) {
        if (!FTime.IsHeld(source))
            labels << label;
    }
    return labels;
}

TWaitingSnapshot TWaitingSession::Snapshot() const
{
    TWaitingSnapshot snapshot;
    snapshot.WastedSeconds = FWastedSeconds;
    snapshot.TotalSeconds = FTotalSeconds;
    snapshot.Percent = Percent();
    snapshot.Waiting = Waiting();
    snapshot.ButtonHeld = ButtonHeld();
    snapshot.SwitchedOn = SwitchedOn();
    snapshot.Labels = Labels();
    snapshot.Clicks = FClicks;
    snapshot.Limit = FLimit;
    snapshot.LimitReached = LimitReached(snapshot.Percent, FLimit);
    return snapshot;
}

qint32 TWaitingSession::NearestLimit(qint32 limit)
{
    if (limit <= 10)
        return 10;
    if (limit >= 90)
        return 90;
    return (limit + 5) / 10 * 10;
}

void TWaitingSession::SetLimit(qint32 limit)
{
    FLimit = NearestLimit(limit);
}

void TWaitingSession::SetButtonHeld(bool held)
{
    FTime.SetHeld(held);
}

void TWaitingSession::ResetWasted()
{
    FWastedSeconds = 0;
    FCountFromMs = FTime.CountedMs();
}

void TWaitingSession::ResetTotal()
{
    FWastedSeconds = 0;
    FTotalSeconds = 0;
    FCountFromMs = FTime.CountedMs();
}

void TWaitingSession::CountClick()
{
    ++FClicks;
    FHistory.CountClick();
}

bool TWaitingSession::ToggleSwitch()
{
    if (FSwitch != 0) {
        FTime.End(FSwitch, FClock());
        FSwitch = 0;
    } else {
        FSwitch = FTime.Begin(FClock(), SwitchCause);
    }
    emit WaitsChanged();
    emit SwitchChanged(FSwitch != 0);
    return FSwitch != 0;
}

TWaitingUnion::TSource TWaitingSession::BeginWait(const QString& label)
{
    const TWaitingUnion::TSource source = FTime.Begin(FClock(), CleanCause(label));
    FLabels.emplace(source, label);
    emit WaitsChanged();
    return source;
}

bool TWaitingSession::EndWait(TWaitingUnion::TSource source)
{
    if (source == FSwitch || !FTime.End(source, FClock()))
        return false;
    FLabels.erase(source);
    emit WaitsChanged();
    return true;
}

void TWaitingSession::HoldWait(TWaitingUnion::TSource source, bool held)
{
    if (held)
        FTime.Hold(source, FTime.CountedMs());
    else
        FTime.Resume(source, FClock());
    emit WaitsChanged();
}

void TWaitingSession::RecordWait(qint64 milliseconds, const QString& cause)
{
    FTime.Record(FClock(), milliseconds, cause);
}

void TWaitingSession::Tick()
{
    emit Ticking();
    const qint64 now = FClock();
    const TWaitingUnion::TTick tick = FTime.Tick(now);
    if (!tick.Expired.isEmpty()) {
        for (const TWaitingUnion::TSource source : tick.Expired)
            FLabels.erase(source);
        const bool switchEnded = tick.Expired.contains(FSwitch);
        if (switchEnded)
            FSwitch = 0;
        emit WaitsExpired(tick.Expired);
        emit WaitsChanged();
        if (switchEnded)
            emit SwitchChanged(false);
    }
    if (tick.Seconds == 0 && tick.WastedEndsMs.isEmpty())
        return;

    AddTick(FTotalSeconds, FWastedSeconds, tick, FCountFromMs);
    FHistory.CountTick(tick, now);
    FSecondsSinceSave += tick.Seconds;
    // A crash or a power cut loses at most the last minute of the history. The save runs beside the caller, which
    // never waits for the disk or for another running copy.
    if (FSecondsSinceSave >= SaveEverySeconds) {
        FSecondsSinceSave = 0;
        FHistory.StartSave([this](const QString& failure) { historySaved(failure); });
    }
    emit Ticked(Snapshot());
}

bool TWaitingSession::SaveHistory()
{
    FSecondsSinceSave = 0;
    if (FHistory.Save())
        return true;
    historySaved(FHistory.ErrorString());
    return false;
}

void TWaitingSession::historySaved(const QString& failure)
{
    if (failure.isEmpty() || FHistoryFailureSaid)
        return;
    FHistoryFailureSaid = true;
    emit HistoryFailed(QStringLiteral("Unable to write to %1: %2").arg(FHistory.FileName(), failure));
}
