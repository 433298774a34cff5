// SPDX-License-Identifier: Unlicense
// The causes of the days' wasted seconds: added up, cut to the largest of each day, read from and written to CSV.
#include "core/Causes.h"

#include "core/Cause.h"

#include <QHash>
#include <algorithm>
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

// A file holds few causes on many lines: each is cleaned once.
using TCleanNames = QHash<QByteArray, QString>;

std::optional<TCauseLine> parseCauseLine(QByteArrayView line, char separator, TCleanNames& names)
{
    const auto fields = CsvFields(line, separator, 3);
    if (!fields)
        return std::nullopt;
    const QDate date = ParseIsoDate((*fields)[0]);
    const std::optional<qint64> count = ParseCount((*fields)[2]);
    if (!date.isValid() || !count || (*fields)[1].trimmed().isEmpty())
        return std::nullopt;
    auto name = names.constFind((*fields)[1]);
    if (name == names.constEnd())
        name = names.insert((*fields)[1], CleanCause(QString::fromUtf8((*fields)[1])));
    return TCauseLine {date, *name, *count};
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
    const QByteArray bytes = CsvAsUtf8(original);
    char separator = ',';
    TCleanNames names;
    auto day = text.FDays.end();
    for (qsizetype begin = 0, number = 0; begin < bytes.size(); ++number) {
        qsizetype end = bytes.indexOf('\n', begin);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView whole = QByteArrayView(bytes).sliced(begin, end - begin);
        begin = end + 1;
        QByteArrayView line = WithoutByteOrderMarks(whole);
        if (line.endsWith('\r'))
            line.chop(1);
        if (number == 0) {
            if (const std::optional<char> named = CsvHeaderSeparator(line, Header)) {
                separator = *named;
                continue;
            }
        }
        auto read = parseCauseLine(line, separator, names);
        if (!read && separator != ',')
            read = parseCauseLine(line, ',', names);
        if (read) {
            // Lines of one date follow each other, dates ascending, as the file is written: no search for most.
            if (day == text.FDays.end() || day.key() != read->Date) {
                day = text.FDays.find(read->Date);
                if (day == text.FDays.end())
                    day = text.FDays.insert(read->Date, TDayCauses());
            }
            qint64& count = (*day)[read->Cause];
            count = AddCount(count, read->Count);
            ++text.FLines;
        } else if (!line.isEmpty()) {
            text.FForeign.append(whole.toByteArray());
        }
    }
    return text;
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
