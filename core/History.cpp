// SPDX-License-Identifier: GPL-3.0-or-later
// Seconds and clicks given to their local dates, split at midnight; the history file's CSV text read and written.
#include "core/History.h"

#include <optional>

namespace {

// A count of the file: decimal digits only, and small enough to add to.
std::optional<qint64> parseCount(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<std::pair<QDate, TDayFigures>> parseLine(QByteArrayView line)
{
    const QList<QByteArray> fields = line.toByteArray().split(',');
    if (fields.size() != 4 || fields[0].size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(QString::fromLatin1(fields[0]), Qt::ISODate);
    const std::optional<qint64> wasted = parseCount(fields[1]);
    const std::optional<qint64> total = parseCount(fields[2]);
    const std::optional<qint64> clicks = parseCount(fields[3]);
    if (!date.isValid() || !wasted || !total || !clicks)
        return std::nullopt;
    return std::make_pair(date, TDayFigures {*wasted, *total, *clicks});
}

} // namespace

TDayFigures& TDayFigures::operator+=(const TDayFigures& other)
{
    Wasted += other.Wasted;
    Total += other.Total;
    Clicks += other.Clicks;
    return *this;
}

TDayFigures SumOfDays(const THistoryDays& days, const QDate& first, const QDate& last)
{
    TDayFigures sum;
    for (auto day = days.lowerBound(first); day != days.end() && day.key() <= last; ++day)
        sum += day.value();
    return sum;
}

void THistoryRecord::AddSeconds(const QDateTime& now, qint64 seconds, bool wasted)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    if (FDay.isValid() && nowMs - seconds * 1000 >= FDayStartMs && nowMs <= FDayEndMs) {
        TDayFigures& figures = FDays[FDay];
        figures.Total += seconds;
        if (wasted)
            figures.Wasted += seconds;
        return;
    }
    // The seconds end at now, now - 1 s, now - 2 s ...; each belongs to the date it ends on, a second ending on the
    // stroke of midnight to the day before. Going back from now, each date takes the seconds that ended on it.
    QDateTime lastEnd = now;
    for (qint64 left = seconds; left > 0;) {
        const QDate date = lastEnd.addMSecs(-1).date();
        const qint64 span = date.startOfDay().msecsTo(lastEnd);
        const qint64 count = std::min(left, (span - 1) / 1000 + 1);
        TDayFigures& figures = FDays[date];
        figures.Total += count;
        if (wasted)
            figures.Wasted += count;
        left -= count;
        lastEnd = lastEnd.addMSecs(-count * 1000);
    }
    // The seconds ending in (start of today, start of tomorrow] fall on today.
    FDay = now.addMSecs(-1).date();
    FDayStartMs = FDay.startOfDay().toMSecsSinceEpoch();
    FDayEndMs = FDay.addDays(1).startOfDay().toMSecsSinceEpoch();
}

void THistoryRecord::AddWasted(const QDateTime& end)
{
    const qint64 endMs = end.toMSecsSinceEpoch();
    const QDate date = FDay.isValid() && endMs > FDayStartMs && endMs <= FDayEndMs ? FDay : end.addMSecs(-1).date();
    ++FDays[date].Wasted;
}

void THistoryRecord::AddClick(const QDateTime& now)
{
    ++FDays[now.date()].Clicks;
}

const QByteArray THistoryText::Header = QByteArrayLiteral("date,wasted_seconds,total_seconds,clicks");

THistoryText THistoryText::Parse(const QByteArray& bytes)
{
    THistoryText text;
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0 && line == Header)
            continue;
        if (const auto day = parseLine(line))
            text.FDays[day->first] += day->second;
        else if (!line.isEmpty())
            text.FForeign.append(lines[i]);
    }
    return text;
}

QByteArray THistoryText::Bytes() const
{
    QByteArray bytes = Header + '\n';
    for (auto day = FDays.begin(); day != FDays.end(); ++day) {
        bytes += day.key().toString(Qt::ISODate).toLatin1() + ',' + QByteArray::number(day->Wasted) + ','
            + QByteArray::number(day->Total) + ',' + QByteArray::number(day->Clicks) + '\n';
    }
    for (const QByteArray& line : FForeign)
        bytes += line + '\n';
    return bytes;
}

void THistoryText::Add(const THistoryDays& days)
{
    for (auto day = days.begin(); day != days.end(); ++day)
        FDays[day.key()] += day.value();
}
