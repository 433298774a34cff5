// SPDX-License-Identifier: Unlicense
// Seconds and clicks given to their local dates, split at midnight; the history file's CSV text read and written.
#include "core/History.h"

#include "core/CsvText.h"

#include <optional>

namespace {

std::optional<std::pair<QDate, TDayFigures>> parseLine(QByteArrayView line, char separator)
{
    // Most lines hold no quote: their fields are read where they lie, with nothing copied, which is most of what
    // reading a large file costs.
    QByteArrayView fields[4];
    std::optional<QList<QByteArray>> quoted;
    if (!line.contains('"')) {
        qsizetype at = 0;
        for (int i = 0; i < 4; ++i) {
            const qsizetype end = i < 3 ? line.indexOf(separator, at) : line.size();
            if (end < 0 || (i == 3 && line.sliced(at).contains(separator)))
                return std::nullopt;
            fields[i] = line.sliced(at, end - at);
            at = end + 1;
        }
    } else {
        quoted = CsvFields(line, separator, 4);
        if (!quoted)
            return std::nullopt;
        for (int i = 0; i < 4; ++i)
            fields[i] = (*quoted)[i];
    }
    const QDate date = ParseIsoDate(fields[0]);
    const std::optional<qint64> wasted = ParseCount(fields[1]);
    const std::optional<qint64> total = ParseCount(fields[2]);
    const std::optional<qint64> clicks = ParseCount(fields[3]);
    if (!date.isValid() || !wasted || !total || !clicks)
        return std::nullopt;
    return std::make_pair(date, TDayFigures {*wasted, *total, *clicks});
}

} // namespace

TDayFigures& TDayFigures::operator+=(const TDayFigures& other)
{
    Wasted = AddCount(Wasted, other.Wasted);
    Total = AddCount(Total, other.Total);
    Clicks = AddCount(Clicks, other.Clicks);
    return *this;
}

TDayFigures SumOfDays(const THistoryDays& days, const QDate& first, const QDate& last)
{
    TDayFigures sum;
    for (auto day = days.lowerBound(first); day != days.end() && day.key() <= last; ++day)
        sum += day.value();
    return sum;
}

QList<THistoryRecord::TDateCount> THistoryRecord::AddSeconds(const QDateTime& now, qint64 seconds, bool wasted)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    if (FDay.isValid() && nowMs - seconds * 1000 >= FDayStartMs && nowMs <= FDayEndMs) {
        TDayFigures& figures = FDays[FDay];
        figures.Total += seconds;
        if (wasted)
            figures.Wasted += seconds;
        return {{FDay, seconds}};
    }
    // The seconds end at now, now - 1 s, now - 2 s ...; each belongs to the date it ends on, a second ending on the
    // stroke of midnight to the day before. Going back from now, each date takes the seconds that ended on it.
    QList<TDateCount> dates;
    const QDateTime local = now.toLocalTime();
    QDateTime lastEnd = local;
    for (qint64 left = seconds; left > 0;) {
        const QDate date = lastEnd.addMSecs(-1).date();
        const qint64 span = date.startOfDay().msecsTo(lastEnd);
        const qint64 count = std::min(left, (span - 1) / 1000 + 1);
        TDayFigures& figures = FDays[date];
        figures.Total += count;
        if (wasted)
            figures.Wasted += count;
        dates.append({date, count});
        left -= count;
        lastEnd = lastEnd.addMSecs(-count * 1000);
    }
    // The seconds ending in (start of today, start of tomorrow] fall on today.
    FDay = local.addMSecs(-1).date();
    FDayStartMs = FDay.startOfDay().toMSecsSinceEpoch();
    FDayEndMs = FDay.addDays(1).startOfDay().toMSecsSinceEpoch();
    return dates;
}

void THistoryRecord::AddWasted(const QDate& date)
{
    ++FDays[date].Wasted;
}

void THistoryRecord::AddClick(const QDateTime& now)
{
    ++FDays[now.toLocalTime().date()].Clicks;
}

void TCountedDates::Add(qint64 lastEndMs, qint64 count, const QDate& date)
{
    if (count <= 0)
        return;
    qint64 firstEndMs = lastEndMs - (count - 1) * 1000;
    // Runs of the same date that meet become one: most ticks add a second to the run of the tick before.
    auto after = FRuns.lower_bound(firstEndMs);
    if (after != FRuns.begin()) {
        auto before = std::prev(after);
        if (before->second.Date == date && before->second.LastEndMs + 1000 == firstEndMs) {
            firstEndMs = before->first;
            FRuns.erase(before);
        }
    }
    if (after != FRuns.end() && after->second.Date == date && after->first == lastEndMs + 1000) {
        lastEndMs = after->second.LastEndMs;
        FRuns.erase(after);
    }
    FRuns[firstEndMs] = TRun {lastEndMs, date};
}

QDate TCountedDates::DateOf(qint64 endMs) const
{
    auto run = FRuns.upper_bound(endMs);
    if (run == FRuns.begin())
        return QDate();
    --run;
    return endMs <= run->second.LastEndMs && (endMs - run->first) % 1000 == 0 ? run->second.Date : QDate();
}

void TCountedDates::ForgetBefore(qint64 ms)
{
    while (!FRuns.empty() && FRuns.begin()->second.LastEndMs < ms)
        FRuns.erase(FRuns.begin());
}

const QByteArray THistoryText::Header = QByteArrayLiteral("date,wasted_seconds,total_seconds,clicks");

THistoryText THistoryText::Parse(const QByteArray& original)
{
    THistoryText text;
    ForEachCsvLine(original, Header, [&text](QByteArrayView line, QByteArrayView whole, char separator) {
        // The program's own form reads whatever the header says: a hand may add a line in it.
        auto day = parseLine(line, separator);
        if (!day && separator != ',')
            day = parseLine(line, ',');
        if (day) {
            // Ascending dates, as the file is written, go to the end without a search.
            if (text.FDays.isEmpty() || text.FDays.lastKey() < day->first)
                text.FDays.insert(text.FDays.cend(), day->first, day->second);
            else
                text.FDays[day->first] += day->second;
        } else if (!line.isEmpty()) {
            text.FForeign.append(whole.toByteArray());
        }
    });
    return text;
}

namespace {

void appendDay(QByteArray& bytes, const QDate& date, const TDayFigures& figures, QByteArrayView lineEnd)
{
    AppendIsoDate(bytes, date);
    for (const qint64 count : {figures.Wasted, figures.Total, figures.Clicks}) {
        bytes += ',';
        bytes += QByteArray::number(count);
    }
    bytes += lineEnd;
}

} // namespace

QByteArray THistoryText::Bytes() const
{
    QByteArray bytes = Header + '\n';
    bytes.reserve(bytes.size() + FDays.size() * 32);
    for (auto day = FDays.begin(); day != FDays.end(); ++day)
        appendDay(bytes, day.key(), day.value(), "\n");
    for (const QByteArray& line : FForeign)
        bytes += line + '\n';
    return bytes;
}

QByteArray THistoryText::ExportBytes(const THistoryDays& days)
{
    QByteArray bytes = Header + "\r\n";
    bytes.reserve(bytes.size() + days.size() * 32);
    for (auto day = days.begin(); day != days.end(); ++day)
        appendDay(bytes, day.key(), day.value(), "\r\n");
    return bytes;
}

void THistoryText::Add(const THistoryDays& days)
{
    for (auto day = days.begin(); day != days.end(); ++day)
        FDays[day.key()] += day.value();
}
