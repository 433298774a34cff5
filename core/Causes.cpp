// SPDX-License-Identifier: Unlicense
// The causes of the days' wasted seconds: added up, cut to the largest of each day, read from and written to CSV.
#include "core/Causes.h"

#include "core/Cause.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <optional>

void AddCauses(TDayCauses& causes, const TDayCauses& more)
{
    for (auto cause = more.begin(); cause != more.end(); ++cause) {
        qint64& count = causes[cause.key()];
        count = std::clamp(count + cause.value(), -MaxHistoryCount, MaxHistoryCount);
    }
}

void AddCauseDays(TCauseDays& days, const TCauseDays& more)
{
    for (auto day = more.begin(); day != more.end(); ++day)
        AddCauses(days[day.key()], day.value());
}

void KeepLargestCauses(TDayCauses& causes)
{
    // Looked at without a change first: a change copies a day that is shared with the record read.
    const TDayCauses& look = causes;
    if (std::any_of(look.begin(), look.end(), [](qint64 count) { return count <= 0; }))
        causes.removeIf([](const auto& cause) { return cause.value() <= 0; });
    if (causes.size() <= MaxCausesPerDay)
        return;
    QList<std::pair<qint64, QString>> ranked;
    ranked.reserve(causes.size());
    for (auto cause = causes.begin(); cause != causes.end(); ++cause) {
        if (cause.key() != OtherCause)
            ranked.append({cause.value(), cause.key()});
    }
    // The largest first; of equals, the first by name, so every copy of the program keeps the same ones.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    qint64 other = causes.value(OtherCause);
    const qsizetype kept = MaxCausesPerDay - 1; // and "other"
    for (qsizetype i = kept; i < ranked.size(); ++i) {
        other = AddCount(other, ranked[i].first);
        causes.remove(ranked[i].second);
    }
    causes[OtherCause] = other;
}

const QByteArray TCausesText::Header = QByteArrayLiteral("date,cause,wasted_seconds");

namespace {

struct TCauseLine
{
    QDate Date;
    QString Cause;
    qint64 Count = 0;
};

// A file holds few causes on many lines: each is cleaned once. Lines of one day follow each other: the date of the
// line before is kept with its text, and a line of the same day reads no calendar.
struct TLineMemory
{
    QHash<QByteArray, QString> Names;
    char DateText[10] = {};
    QDate Date;
};

std::optional<TCauseLine> parseCauseLine(QByteArrayView line, char separator, TLineMemory& memory)
{
    // Most lines hold no quote and exactly two separators: one look at each byte finds them, and their fields are read
    // where they lie, with nothing copied.
    qsizetype first = -1;
    qsizetype last = -1;
    int separators = 0;
    bool quote = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == separator) {
            if (++separators == 1)
                first = i;
            last = i;
        } else if (c == '"') {
            quote = true;
            break;
        }
    }
    QByteArrayView fields[3];
    std::optional<QList<QByteArray>> quoted;
    if (!quote && separators == 2) {
        fields[0] = line.first(first);
        fields[1] = line.sliced(first + 1, last - first - 1);
        fields[2] = line.sliced(last + 1);
    } else {
        quoted = CsvFields(line, separator, 3);
        if (!quoted)
            return std::nullopt;
        for (int i = 0; i < 3; ++i)
            fields[i] = (*quoted)[i];
    }
    constexpr qsizetype DateSize = sizeof(TLineMemory::DateText);
    if (fields[0].size() != DateSize || std::memcmp(fields[0].data(), memory.DateText, DateSize) != 0) {
        memory.Date = ParseIsoDate(fields[0]);
        if (fields[0].size() == DateSize)
            std::memcpy(memory.DateText, fields[0].data(), DateSize);
        else
            std::memset(memory.DateText, 0, DateSize);
    }
    const std::optional<qint64> count = ParseCount(fields[2]);
    if (!memory.Date.isValid() || !count || fields[1].trimmed().isEmpty())
        return std::nullopt;
    // Looked up in place; copied only the first time a cause is met.
    auto name = memory.Names.constFind(QByteArray::fromRawData(fields[1].data(), fields[1].size()));
    if (name == memory.Names.constEnd())
        name = memory.Names.insert(fields[1].toByteArray(), CleanCause(QString::fromUtf8(fields[1])));
    return TCauseLine {memory.Date, *name, *count};
}

void appendCauseLine(QByteArray& bytes, const QDate& date, const QString& cause, qint64 count, QByteArrayView lineEnd)
{
    AppendIsoDate(bytes, date);
    bytes += ',';
    bytes += CsvField(cause.toUtf8());
    bytes += ',';
    bytes += QByteArray::number(count);
    bytes += lineEnd;
}

QByteArray causeBytes(const TCauseDays& days, QByteArrayView lineEnd)
{
    QByteArray bytes = TCausesText::Header + lineEnd.toByteArray();
    for (auto day = days.begin(); day != days.end(); ++day) {
        for (auto cause = day->begin(); cause != day->end(); ++cause)
            appendCauseLine(bytes, day.key(), cause.key(), cause.value(), lineEnd);
    }
    return bytes;
}

} // namespace

TCausesText TCausesText::Parse(const QByteArray& original)
{
    TCausesText text;
    auto day = text.FDays.end();
    Read(
        original,
        [&](const QDate& date, const QString& cause, qint64 seconds) {
            // Lines of one date follow each other, as the file is written: no search for most.
            if (day == text.FDays.end() || day.key() != date) {
                day = text.FDays.find(date);
                if (day == text.FDays.end())
                    day = text.FDays.insert(date, TDayCauses());
            }
            qint64& count = (*day)[cause];
            count = AddCount(count, seconds);
            ++text.FLines;
        },
        &text.FForeign);
    return text;
}

void TCausesText::Read(const QByteArray& original,
                       const std::function<void(const QDate&, const QString&, qint64)>& take,
                       QList<QByteArray>* foreign)
{
    TLineMemory memory;
    ForEachCsvLine(original, Header, [&](QByteArrayView line, QByteArrayView whole, char separator) {
        auto read = parseCauseLine(line, separator, memory);
        if (!read && separator != ',')
            read = parseCauseLine(line, ',', memory);
        if (read)
            take(read->Date, read->Cause, read->Count);
        else if (!line.isEmpty() && foreign)
            foreign->append(whole.toByteArray());
    });
}

QByteArray TCausesText::Bytes() const
{
    QByteArray bytes = causeBytes(FDays, "\n");
    for (const QByteArray& line : FForeign)
        bytes += line + '\n';
    return bytes;
}

void TCausesText::Add(const TCauseDays& days)
{
    for (auto day = days.begin(); day != days.end(); ++day) {
        TDayCauses& causes = FDays[day.key()];
        AddCauses(causes, day.value());
        KeepLargestCauses(causes);
        if (causes.isEmpty())
            FDays.remove(day.key());
    }
}

QByteArray TCausesText::ExportBytes(const TCauseDays& days)
{
    return causeBytes(days, "\r\n");
}
