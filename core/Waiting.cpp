// SPDX-License-Identifier: Unlicense
// TWaitingUnion: the union of the waiting sources, measured in whole seconds of the run.
#include "core/Waiting.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 SecondMs = 1000;

} // namespace

TWaitingUnion::TWaitingUnion(qint64 startMs) : FStartMs(startMs), FSeconds(startMs), FCountedMs(startMs) { }

TWaitingUnion::TSource TWaitingUnion::Begin(qint64 nowMs)
{
    const TSource source = FNextSource++;
    FOpen.insert(source, TOpen {nowMs, nowMs, false});
    ++FRunning;
    return source;
}

bool TWaitingUnion::End(TSource source, qint64 nowMs)
{
    const auto open = FOpen.constFind(source);
    if (open == FOpen.constEnd())
        return false;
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
    coverOpen(*open, atMs);
    open->Held = true;
    --FRunning;
}

void TWaitingUnion::Resume(TSource source, qint64 nowMs)
{
    const auto open = FOpen.find(source);
    if (open == FOpen.end() || !open->Held)
        return;
    open->FromMs = nowMs;
    open->Held = false;
    ++FRunning;
}

bool TWaitingUnion::IsHeld(TSource source) const
{
    const auto open = FOpen.constFind(source);
    return open != FOpen.constEnd() && open->Held;
}

void TWaitingUnion::coverOpen(const TOpen& open, qint64 toMs)
{
    if (!open.Held)
        cover(open.FromMs, std::min(toMs, open.BeganMs + LongestWaitMs));
}

void TWaitingUnion::Record(qint64 nowMs, qint64 durationMs)
{
    cover(nowMs - std::clamp<qint64>(durationMs, 0, LongestRecordMs), nowMs);
}

TWaitingUnion::TTick TWaitingUnion::Tick(qint64 nowMs)
{
    TTick tick;
    tick.Seconds = FSeconds.Take(nowMs);
    const qint64 countedMs = FCountedMs + tick.Seconds * SecondMs;
    tick.EndMs = countedMs;
    // What waits now waits on to the end of the seconds this tick counts (a tick may come a little early).
    // Every source that waits now covers from its start to now: together, from the earliest start.
    qint64 earliestFrom = std::numeric_limits<qint64>::max();
    for (auto open = FOpen.begin(); open != FOpen.end();) {
        if (nowMs - open->BeganMs >= LongestWaitMs) {
            coverOpen(*open, open->BeganMs + LongestWaitMs);
            if (!open->Held)
                --FRunning;
            tick.Expired.append(open.key());
            open = FOpen.erase(open);
            continue;
        }
        if (!open->Held)
            earliestFrom = std::min(earliestFrom, open->FromMs);
        ++open;
    }
    if (FRunning > 0)
        cover(earliestFrom, std::max(nowMs, countedMs));
    if (FHeld)
        cover(FCountedMs, countedMs);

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
    std::sort(tick.WastedEndsMs.begin(), tick.WastedEndsMs.end());
    forgetBefore(nowMs - MemoryMs);
    return tick;
}

void TWaitingUnion::cover(qint64 fromMs, qint64 toMs)
{
    fromMs = std::max(fromMs, FStartMs);
    if (toMs <= fromMs)
        return;
    auto span = FUnion.upper_bound(fromMs);
    if (span != FUnion.begin() && std::prev(span)->second >= fromMs)
        --span;
    qint64 start = fromMs;
    qint64 end = toMs;
    qint64 gapFrom = fromMs;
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

void TWaitingUnion::measureCounted(qint64 fromMs, qint64 toMs)
{
    toMs = std::min(toMs, FCountedMs);
    while (fromMs < toMs) {
        const qint64 slot = (fromMs - FStartMs) / SecondMs + 1;
        const qint64 slotEnd = FStartMs + slot * SecondMs;
        const qint64 part = std::min(toMs, slotEnd) - fromMs;
        FCoveredMs += part;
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
    while (!FUnion.empty() && FUnion.begin()->second <= ms)
        FUnion.erase(FUnion.begin());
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
    wastedSeconds += static_cast<qint32>(std::count_if(tick.WastedEndsMs.begin(), tick.WastedEndsMs.end(),
                                                       [&](qint64 end) { return end > countFromMs; }));
}
