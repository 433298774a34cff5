// SPDX-License-Identifier: Unlicense
// TWaitingUnion: which of the seconds counted in a run were spent waiting, whatever says so.
#pragma once

#include "core/Cause.h"
#include "core/Counting.h"

#include <QHash>
#include <QList>
#include <QString>
#include <map>

// Wasted time is the measure of the union of the times in which anything says the person is waiting: the button
// held at a tick, waits opened and closed by other programs, and waits recorded after they ended. Overlaps count
// once, so wasted never exceeds total.
//
// Time comes in as milliseconds of a clock that never goes back; seconds go out whole, once a tick. Each counted
// second of the run is one slot; a slot is counted as wasted at most once, and wasted seconds are handed out only as
// the union's measure reaches whole seconds, to the slots it covers most (the newest first). A wait recorded after
// it ended may so make earlier seconds of the run wasted; they are handed out with the tick that follows.
//
// Every source carries its cause, and every wasted second goes to exactly one: of the sources that covered any of it,
// the one that began first (a build that runs a test inside it is the build's). The button loses to any wait: a second
// a wait covers is the wait's, held button or not. So the causes of the seconds handed out add up to them exactly.
class TWaitingUnion
{
public:
    using TSource = quint32;

    // What one tick counted: whole seconds of the run, and the end of each second newly counted as wasted.
    struct TTick
    {
        qint64 Seconds = 0;
        qint64 EndMs = 0; // the end of the last of Seconds
        QList<qint64> WastedEndsMs; // ascending; may reach back before the seconds of this tick
        QList<QString> WastedCauses; // the cause of each of WastedEndsMs, in the same order
        // A second handed out before that a source which began before its cause's has covered since (a wait recorded
        // after it ended, over a held button) goes to that source: the second that ends at EndMs moves From -> To.
        struct TMove
        {
            qint64 EndMs = 0;
            QString From;
            QString To;
        };
        QList<TMove> Moved;
        QList<TSource> Expired; // open sources this tick ended because they were open for LongestWaitMs
    };

    // A wait can never stay open forever: one forgotten by whatever opened it ends after this long.
    static constexpr qint64 LongestWaitMs = 12LL * 3600 * 1000;
    // The longest a recorded wait may be.
    static constexpr qint64 LongestRecordMs = 24LL * 3600 * 1000;
    // How far back the union is kept; older parts are forgotten.
    static constexpr qint64 MemoryMs = LongestRecordMs + 3600 * 1000;

    explicit TWaitingUnion(qint64 startMs = 0);

    // A source that waits from nowMs until it is ended, for LongestWaitMs at most, for the cause given.
    TSource Begin(qint64 nowMs, const QString& cause = UnnamedCause);
    // False for a source that is unknown or already ended; that changes nothing.
    bool End(TSource source, qint64 nowMs);
    bool IsOpen(TSource source) const { return FOpen.contains(source); }

    // An open source whose waiting is held (the process that waits is stopped): from atMs on it covers nothing until
    // it is resumed; what it covered before stays covered, and its LongestWaitMs still runs from its beginning.
    // Unknown sources, and sources held already, are left as they are.
    void Hold(TSource source, qint64 atMs);
    // A held source waits again from nowMs.
    void Resume(TSource source, qint64 nowMs);
    bool IsHeld(TSource source) const;

    // A wait of durationMs that ended at nowMs. The part before the run started is not counted.
    void Record(qint64 nowMs, qint64 durationMs, const QString& cause = UnnamedCause);

    // The button: held at a tick, every second that tick counts is wasted, as if it had been held all along; its cause
    // is ButtonCause.
    void SetHeld(bool held) { FHeld = held; }
    bool Held() const { return FHeld; }

    // Anything waits now (a source that is held does not).
    bool Active() const { return FHeld || FRunning > 0; }

    TTick Tick(qint64 nowMs);

    qint64 StartMs() const { return FStartMs; }
    // The end of the last second counted so far.
    qint64 CountedMs() const { return FCountedMs; }

private:
    // Adds [fromMs, toMs) to the union for a source that began at beganMs; the newly covered part of seconds already
    // counted is measured at once.
    void cover(qint64 fromMs, qint64 toMs, qint64 beganMs, const QString& cause);
    // Gives [fromMs, toMs) to the cause wherever no source that began before beganMs has it.
    void paintCause(qint64 fromMs, qint64 toMs, qint64 beganMs, const QString& cause);
    // Splits the cause span that holds ms inside it in two at ms.
    void splitCauseAt(qint64 ms);
    struct TCauseSpan
    {
        qint64 EndMs = 0;
        qint64 BeganMs = 0; // when the source that has it began; the button's is after every other's
        QString Cause;
    };
    // The cause of the second that ends at slotEndMs: the one that began first of those that covered any of it.
    const TCauseSpan* causeOf(qint64 slotEndMs) const;
    // Wasted slots in [firstSlot, pastSlot) whose cause began after beganMs go to cause, noted in FMoved.
    void takeWasted(qint64 firstSlot, qint64 pastSlot, qint64 beganMs, const QString& cause);
    // The newly covered part [fromMs, toMs) of counted seconds goes to their slots.
    void measureCounted(qint64 fromMs, qint64 toMs);
    qint64 coveredWithin(qint64 fromMs, qint64 toMs) const;
    void markWasted(qint64 slot);
    bool isWasted(qint64 slot) const;
    void forgetBefore(qint64 ms);

    qint64 FStartMs;
    TSecondCounter FSeconds;
    qint64 FCountedMs; // the end of the last counted second
    bool FHeld = false;
    struct TOpen
    {
        qint64 BeganMs = 0; // when it was opened
        qint64 FromMs = 0; // when it last began to wait: opened or resumed
        bool Held = false;
        qint64 CoveredToMs = 0; // what it waited is covered up to here
        QString Cause;
    };

    // Covers what an open source waited from its last start to toMs (no more than LongestWaitMs after it began).
    void coverOpen(TOpen& open, qint64 toMs);

    TSource FNextSource = 1;
    QHash<TSource, TOpen> FOpen;
    qsizetype FRunning = 0; // open sources that are not held

    std::map<qint64, qint64> FUnion; // disjoint [start, end) spans, at most MemoryMs old
    qint64 FCoveredMs = 0; // the union's measure within the counted seconds
    qint64 FWastedCount = 0; // seconds handed out as wasted
    // Counted seconds the union covers in part or whole that are not wasted yet, by slot (the second that ends at
    // FStartMs + slot * 1000), with the milliseconds covered.
    std::map<qint64, qint64> FCandidates;
    std::map<qint64, qint64> FWastedSlots; // slots handed out as wasted, as [first, past the last) runs

    std::map<qint64, TCauseSpan> FCauses; // disjoint spans of the union by start, each with the cause that has it
    // The wasted slots with the cause each went to, as runs by their first slot (EndMs is past their last slot).
    std::map<qint64, TCauseSpan> FOwners;
    QList<TTick::TMove> FMoved; // since the last tick
};

// The main window's share of a tick. Its counters can be reset on their own, and a recorded wait may reach back before
// the reset: of the wasted seconds, they take those that end after countFromMs (the CountedMs() of the last reset),
// so wasted never exceeds total there either.
void AddTick(qint32& totalSeconds, qint32& wastedSeconds, const TWaitingUnion::TTick& tick, qint64 countFromMs);
