// SPDX-License-Identifier: Unlicense
// TWaitingUnion: the union of the waiting sources, measured in whole seconds of the run.
#include "core/Waiting.h"

#include <algorithm>
#include <limits>

namespace {

// Keeps the union of waiting time over one-second slots and hands out wasted seconds with their
// causes. End, Hold, Record and Tick bring spans in through cover(), which merges them into
// FUnion, settles in FCauses who has them and credits slots already counted. Tick also counts the
// new seconds, then hands out slots as the union's measure reaches whole seconds. FCountedMs
// divides the work: cover() measures what lies before it, Tick what lies after. Slot n ends at
// FStartMs + n * 1000, the first being 1.
constexpr qint64 SecondMs = 1000;
// The button began after any wait: a second a wait covers is never the button's.
constexpr qint64 ButtonBeganMs = std::numeric_limits<qint64>::max();

} // namespace

TWaitingUnion::TWaitingUnion(qint64 startMs) : FStartMs(startMs), FSeconds(startMs), FCountedMs(startMs) { }

TWaitingUnion::TSource TWaitingUnion::Begin(qint64 nowMs, const QString& cause)
{
    const TSource source = FNextSource++;
    FOpen.insert(source, TOpen {nowMs, nowMs, false, nowMs, cause});
    ++FRunning;
    return source;
}

bool TWaitingUnion::End(TSource source, qint64 nowMs)
{
    const auto open = FOpen.find(source);
    if (open == FOpen.end())
        return false;
    // The stretch since the last tick is covered before the source is erased, or it would be lost.
    // A held source has nothing left to cover and left FRunning when it was held.
    coverOpen(*open, nowMs);
    if (!open->Held)
        --FRunning;
    FOpen.erase(open);
    return true;
}

void TWaitingUnion::Hold(TSource source, qint64 atMs)
{
    const auto open = FOpen.find(source);
    if (open == FOpen.end() || open->Held)
        return;
    // Must come before Held is set, since coverOpen does nothing for a held source.
    coverOpen(*open, atMs);
    open->Held = true;
    --FRunning;
}

void TWaitingUnion::Resume(TSource source, qint64 nowMs)
{
    const auto open = FOpen.find(source);
    if (open == FOpen.end() || !open->Held)
        return;
    // FromMs moves past the held time, which so stays uncovered. BeganMs does not move, so neither
    // the time limit nor the source's rank among causes starts afresh.
    open->FromMs = nowMs;
    open->Held = false;
    ++FRunning;
}

bool TWaitingUnion::IsHeld(TSource source) const
{
    const auto open = FOpen.constFind(source);
    return open != FOpen.constEnd() && open->Held;
}

void TWaitingUnion::coverOpen(TOpen& open, qint64 toMs)
{
    if (open.Held)
        return;
    // What it covered already is not covered again: a wait open for hours costs a tick no more than a new one.
    const qint64 fromMs = std::max(open.FromMs, open.CoveredToMs);
    toMs = std::min(toMs, open.BeganMs + LongestWaitMs);
    if (toMs <= fromMs)
        return;
    cover(fromMs, toMs, open.BeganMs, open.Cause);
    open.CoveredToMs = toMs;
}

void TWaitingUnion::Record(qint64 nowMs, qint64 durationMs, const QString& cause)
{
    // A negative duration becomes an empty span, which cover() ignores; one over 24 hours keeps
    // its last 24.
    const qint64 beganMs = nowMs - std::clamp<qint64>(durationMs, 0, LongestRecordMs);
    cover(beganMs, nowMs, beganMs, cause);
}

TWaitingUnion::TTick TWaitingUnion::Tick(qint64 nowMs)
{
    TTick tick;
    tick.Seconds = FSeconds.Take(nowMs);
    const qint64 countedMs = FCountedMs + tick.Seconds * SecondMs;
    tick.EndMs = countedMs;
    // What waits now waits on to the end of the seconds this tick counts (a tick may come a little early).
    const qint64 waitedToMs = std::max(nowMs, countedMs);
    for (auto open = FOpen.begin(); open != FOpen.end();) {
        if (nowMs - open->BeganMs >= LongestWaitMs) {
            coverOpen(*open, open->BeganMs + LongestWaitMs);
            if (!open->Held)
                --FRunning;
            tick.Expired.append(open.key());
            open = FOpen.erase(open);
            continue;
        }
        if (!open->Held && waitedToMs > std::max(open->FromMs, open->CoveredToMs)) {
            cover(std::max(open->FromMs, open->CoveredToMs), waitedToMs, open->BeganMs, open->Cause);
            open->CoveredToMs = waitedToMs;
        }
        ++open;
    }
    if (FHeld)
        cover(FCountedMs, countedMs, ButtonBeganMs, ButtonCause);

    // Runs while FCountedMs still marks the old end: the covers above measured only up to it, so
    // each new second is measured once, here.
    for (qint64 slotEnd = FCountedMs + SecondMs; slotEnd <= countedMs; slotEnd += SecondMs) {
        const qint64 covered = coveredWithin(slotEnd - SecondMs, slotEnd);
        if (covered > 0) {
            FCoveredMs += covered;
            FCandidates[(slotEnd - FStartMs) / SecondMs] += covered;
        }
    }
    FCountedMs = countedMs;

    // Whole wasted seconds as the measure reaches them, each to the most covered second not yet wasted (the newest
    // of equals), so a hold wastes exactly the seconds it was held.
    for (qint64 need = FCoveredMs / SecondMs - FWastedCount; need > 0 && !FCandidates.empty(); --need) {
        // The walk goes back from the newest slot and stops at a full 1000 ms, which no slot can
        // exceed; the strict comparison leaves equals to the newest.
        auto best = std::prev(FCandidates.end());
        for (auto candidate = best; best->second < SecondMs && candidate != FCandidates.begin();) {
            --candidate;
            if (candidate->second > best->second)
                best = candidate;
        }
        const qint64 slot = best->first;
        FCandidates.erase(best);
        markWasted(slot);
        ++FWastedCount;
        tick.WastedEndsMs.append(FStartMs + slot * SecondMs);
    }
    if (tick.WastedEndsMs.size() > 1)
        std::sort(tick.WastedEndsMs.begin(), tick.WastedEndsMs.end());
    tick.WastedCauses.reserve(tick.WastedEndsMs.size());
    for (const qint64 end : std::as_const(tick.WastedEndsMs)) {
        const TCauseSpan* owner = causeOf(end);
        const QString& cause = owner ? owner->Cause : UnnamedCause;
        tick.WastedCauses.append(cause);
        const qint64 slot = (end - FStartMs) / SecondMs;
        // A slot joins the run just before it only if cause and BeganMs both match, since
        // takeWasted compares one BeganMs for the whole run. EndMs is a slot number here: a run of
        // slot 5 alone has 6.
        auto before = FOwners.lower_bound(slot);
        if (before != FOwners.begin() && std::prev(before)->second.EndMs == slot
            && std::prev(before)->second.Cause == cause
            && std::prev(before)->second.BeganMs == (owner ? owner->BeganMs : ButtonBeganMs))
            std::prev(before)->second.EndMs = slot + 1;
        else
            FOwners.emplace(slot, TCauseSpan {slot + 1, owner ? owner->BeganMs : ButtonBeganMs, cause});
    }
    tick.Moved = std::exchange(FMoved, {});
    forgetBefore(nowMs - MemoryMs);
    return tick;
}

void TWaitingUnion::cover(qint64 fromMs, qint64 toMs, qint64 beganMs, const QString& cause)
{
    // Only the span is cut at the start of the run; beganMs stays as given, so a wait from before
    // the run still ranks by its own beginning.
    fromMs = std::max(fromMs, FStartMs);
    if (toMs <= fromMs)
        return;
    paintCause(fromMs, toMs, beganMs, cause);
    // With FStartMs at 0 and those seconds counted, [2500, 4000) gives first slot 3 and past slot
    // 5; the - 1 keeps a span that ends on a second's edge out of the next slot.
    if (fromMs < FCountedMs && !FOwners.empty())
        takeWasted((fromMs - FStartMs) / SecondMs + 1, (std::min(toMs, FCountedMs) - FStartMs - 1) / SecondMs + 2,
                   beganMs, cause);
    auto span = FUnion.upper_bound(fromMs);
    if (span != FUnion.begin() && std::prev(span)->second >= fromMs)
        --span;
    qint64 start = fromMs;
    qint64 end = toMs;
    qint64 gapFrom = fromMs;
    // Only the gaps are measured, so overlaps count once. With [1000, 2000) and [3000, 4000) in
    // the union, covering [1500, 3500) measures [2000, 3000) and leaves one span, [1000, 4000).
    while (span != FUnion.end() && span->first <= toMs) {
        if (span->first > gapFrom)
            measureCounted(gapFrom, span->first);
        gapFrom = std::max(gapFrom, span->second);
        start = std::min(start, span->first);
        end = std::max(end, span->second);
        span = FUnion.erase(span);
    }
    if (gapFrom < toMs)
        measureCounted(gapFrom, toMs);
    FUnion.emplace(start, end);
}

void TWaitingUnion::splitCauseAt(qint64 ms)
{
    auto span = FCauses.upper_bound(ms);
    if (span == FCauses.begin())
        return;
    --span;
    if (span->first < ms && ms < span->second.EndMs) {
        TCauseSpan after = span->second;
        span->second.EndMs = ms;
        FCauses.emplace(ms, std::move(after));
    }
}

void TWaitingUnion::paintCause(qint64 fromMs, qint64 toMs, qint64 beganMs, const QString& cause)
{
    // With both ends split, each span met in the loop lies wholly inside the range and can change
    // hands as a whole. A build begun at 1000 that has [1000, 5000) keeps it against a test begun
    // at 3000 covering [3000, 6000), which gets [5000, 6000).
    splitCauseAt(fromMs);
    splitCauseAt(toMs);
    qint64 at = fromMs;
    auto span = FCauses.lower_bound(fromMs);
    while (at < toMs) {
        if (span == FCauses.end() || span->first > at) {
            const qint64 gapEnd = span == FCauses.end() ? toMs : std::min(toMs, span->first);
            FCauses.emplace_hint(span, at, TCauseSpan {gapEnd, beganMs, cause});
            at = gapEnd;
            continue;
        }
        // Whichever began first keeps the span; of two that began together, the one that had it.
        if (beganMs < span->second.BeganMs) {
            span->second.BeganMs = beganMs;
            span->second.Cause = cause;
        }
        at = span->second.EndMs;
        ++span;
    }
    // Neighbours of one source become one span, so a long wait stays one however many ticks it was covered in.
    auto merge = FCauses.lower_bound(fromMs);
    if (merge != FCauses.begin())
        --merge;
    while (merge != FCauses.end() && merge->first <= toMs) {
        const auto next = std::next(merge);
        if (next != FCauses.end() && next->first == merge->second.EndMs && next->second.BeganMs == merge->second.BeganMs
            && next->second.Cause == merge->second.Cause) {
            merge->second.EndMs = next->second.EndMs;
            FCauses.erase(next);
        } else {
            merge = next;
        }
    }
}

const TWaitingUnion::TCauseSpan* TWaitingUnion::causeOf(qint64 slotEndMs) const
{
    const qint64 slotStartMs = slotEndMs - SecondMs;
    auto span = FCauses.upper_bound(slotStartMs);
    if (span != FCauses.begin() && std::prev(span)->second.EndMs > slotStartMs)
        --span;
    const TCauseSpan* first = nullptr;
    // The beginning decides, not the length: in the second [4000, 5000) a source begun at 1000
    // that has 100 ms wins over one begun at 3000 that has 900.
    for (; span != FCauses.end() && span->first < slotEndMs; ++span) {
        if (!first || span->second.BeganMs < first->BeganMs)
            first = &span->second;
    }
    return first;
}

void TWaitingUnion::takeWasted(qint64 firstSlot, qint64 pastSlot, qint64 beganMs, const QString& cause)
{
    auto run = FOwners.upper_bound(firstSlot);
    if (run != FOwners.begin() && std::prev(run)->second.EndMs > firstSlot)
        --run;
    while (run != FOwners.end() && run->first < pastSlot) {
        if (beganMs >= run->second.BeganMs) {
            ++run;
            continue;
        }
        // The part of the run inside the range changes hands; what lies outside it keeps its cause.
        if (run->first < firstSlot) {
            TCauseSpan rest = run->second;
            run->second.EndMs = firstSlot;
            run = FOwners.emplace_hint(std::next(run), firstSlot, std::move(rest));
        }
        if (run->second.EndMs > pastSlot)
            FOwners.emplace_hint(std::next(run), pastSlot, run->second);
        run->second.EndMs = std::min(run->second.EndMs, pastSlot);
        for (qint64 slot = run->first; slot < run->second.EndMs; ++slot) {
            if (isWasted(slot))
                FMoved.append({FStartMs + slot * SecondMs, run->second.Cause, cause});
        }
        run->second.BeganMs = beganMs;
        run->second.Cause = cause;
        ++run;
    }
}

void TWaitingUnion::measureCounted(qint64 fromMs, qint64 toMs)
{
    toMs = std::min(toMs, FCountedMs);
    while (fromMs < toMs) {
        // With FStartMs at 0 and those seconds counted, [1500, 3200) gives 500 ms to slot 2, 1000
        // to slot 3 and 200 to slot 4.
        const qint64 slot = (fromMs - FStartMs) / SecondMs + 1;
        const qint64 slotEnd = FStartMs + slot * SecondMs;
        const qint64 part = std::min(toMs, slotEnd) - fromMs;
        FCoveredMs += part;
        // More milliseconds in a wasted slot still raise FCoveredMs, so they can earn another slot
        // its second, but the slot is no candidate again.
        if (!isWasted(slot))
            FCandidates[slot] += part;
        fromMs += part;
    }
}

qint64 TWaitingUnion::coveredWithin(qint64 fromMs, qint64 toMs) const
{
    auto span = FUnion.upper_bound(fromMs);
    if (span != FUnion.begin())
        --span;
    qint64 covered = 0;
    for (; span != FUnion.end() && span->first < toMs; ++span)
        covered += std::max<qint64>(0, std::min(toMs, span->second) - std::max(fromMs, span->first));
    return covered;
}

void TWaitingUnion::markWasted(qint64 slot)
{
    // The slot must not be wasted yet. It joins the runs on both sides: slot 4 turns [1, 4) and
    // [5, 8) into [1, 8).
    qint64 first = slot;
    qint64 past = slot + 1;
    auto run = FWastedSlots.upper_bound(slot);
    if (run != FWastedSlots.end() && run->first == past) {
        past = run->second;
        run = FWastedSlots.erase(run);
    }
    if (run != FWastedSlots.begin() && std::prev(run)->second == first) {
        std::prev(run)->second = past;
        return;
    }
    FWastedSlots.emplace(first, past);
}

bool TWaitingUnion::isWasted(qint64 slot) const
{
    auto run = FWastedSlots.upper_bound(slot);
    return run != FWastedSlots.begin() && slot < std::prev(run)->second;
}

void TWaitingUnion::forgetBefore(qint64 ms)
{
    // Each map is ordered and its parts are disjoint, so dropping from the front can stop at the
    // first part still needed. A span that reaches past ms is kept whole.
    while (!FUnion.empty() && FUnion.begin()->second <= ms)
        FUnion.erase(FUnion.begin());
    while (!FCauses.empty() && FCauses.begin()->second.EndMs <= ms)
        FCauses.erase(FCauses.begin());
    // EndMs in FOwners is a slot number, so ms is turned into one first. During the run's first 25
    // hours that is not above 0 and drops nothing.
    while (!FOwners.empty() && FOwners.begin()->second.EndMs <= (ms - FStartMs) / SecondMs)
        FOwners.erase(FOwners.begin());
    const qint64 oldestSlot = (ms - FStartMs) / SecondMs;
    // Seconds covered in part that long ago are not handed out any more; what their measure adds still goes to
    // newer ones.
    while (!FCandidates.empty() && FCandidates.begin()->first < oldestSlot)
        FCandidates.erase(FCandidates.begin());
    while (!FWastedSlots.empty() && FWastedSlots.begin()->second <= oldestSlot)
        FWastedSlots.erase(FWastedSlots.begin());
}

void AddTick(qint32& totalSeconds, qint32& wastedSeconds, const TWaitingUnion::TTick& tick, qint64 countFromMs)
{
    totalSeconds += static_cast<qint32>(tick.Seconds);
    // With countFromMs at 10000, seconds that end at 9000 or 10000 are left out and one that ends
    // at 11000 counts.
    wastedSeconds += static_cast<qint32>(std::count_if(tick.WastedEndsMs.begin(), tick.WastedEndsMs.end(),
                                                       [&](qint64 end) { return end > countFromMs; }));
}
