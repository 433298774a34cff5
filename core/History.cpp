// SPDX-License-Identifier: Unlicense
// Seconds and clicks given to their local dates, split at midnight; the history file's CSV text read and written.
#include "core/History.h"

#include <QStringDecoder>
#include <array>
#include <optional>

namespace {

constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

// A count of the file: decimal digits only, at most MaxHistoryCount.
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

int digitsOf(QByteArrayView text)
{
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "2026-12-16", and only that form: the one the file is written in.
QDate parseDate(QByteArrayView text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return QDate();
    const int year = digitsOf(text.first(4));
    const int month = digitsOf(text.sliced(5, 2));
    const int day = digitsOf(text.sliced(8, 2));
    if (year <= 0 || month < 0 || day < 0)
        return QDate();
    return QDate(year, month, day);
}

qint64 addCount(qint64 sum, qint64 count)
{
    return count > MaxHistoryCount - sum ? MaxHistoryCount : sum + count;
}

// The fields of one line as RFC 4180 reads them, each without its quotes; nothing when a quote is not closed or
// something follows a closing quote. A line break inside quotes is not followed to the next line: a quote left open
// by a hand edit would otherwise swallow every day after it.
std::optional<std::array<QByteArray, 4>> fieldsOf(QByteArrayView line, char separator)
{
    std::array<QByteArray, 4> fields;
    qsizetype count = 0;
    qsizetype at = 0;
    for (;;) {
        if (count == qsizetype(fields.size()))
            return std::nullopt;
        QByteArray& field = fields[count++];
        if (at < line.size() && line[at] == '"') {
            for (++at;; ++at) {
                if (at >= line.size())
                    return std::nullopt;
                if (line[at] != '"') {
                    field += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == '"') {
                    field += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
            if (at < line.size() && line[at] != separator)
                return std::nullopt;
        } else {
            const qsizetype end = line.indexOf(separator, at);
            field = line.sliced(at, (end < 0 ? line.size() : end) - at).toByteArray();
            at = end < 0 ? line.size() : end;
        }
        if (at >= line.size())
            break;
        ++at; // the separator
    }
    if (count != qsizetype(fields.size()))
        return std::nullopt;
    return fields;
}

QByteArrayView withoutByteOrderMarks(QByteArrayView line)
{
    while (line.startsWith(ByteOrderMark))
        line = line.sliced(ByteOrderMark.size());
    return line;
}

std::optional<std::pair<QDate, TDayFigures>> parseLine(QByteArrayView line, char separator)
{
    const auto fields = fieldsOf(line, separator);
    if (!fields)
        return std::nullopt;
    const QDate date = parseDate((*fields)[0]);
    const std::optional<qint64> wasted = parseCount((*fields)[1]);
    const std::optional<qint64> total = parseCount((*fields)[2]);
    const std::optional<qint64> clicks = parseCount((*fields)[3]);
    if (!date.isValid() || !wasted || !total || !clicks)
        return std::nullopt;
    return std::make_pair(date, TDayFigures {*wasted, *total, *clicks});
}

// The separator the first line names the columns with; nothing when it is not the header.
std::optional<char> headerSeparator(QByteArrayView line)
{
    static const QList<QByteArray> names = THistoryText::Header.split(',');
    for (const char separator : {',', ';', '\t'}) {
        const auto fields = fieldsOf(line, separator);
        if (!fields)
            continue;
        bool same = true;
        for (qsizetype i = 0; i < names.size() && same; ++i)
            same = QByteArrayView((*fields)[i]).trimmed().compare(names[i], Qt::CaseInsensitive) == 0;
        if (same)
            return separator;
    }
    return std::nullopt;
}

// A spreadsheet's "Unicode text" is UTF-16 with a byte order mark; its lines are read as the same characters in
// UTF-8. Anything else is taken as it is.
QByteArray asUtf8(const QByteArray& bytes)
{
    const bool little = bytes.startsWith("\xFF\xFE");
    if (!little && !bytes.startsWith("\xFE\xFF"))
        return bytes;
    QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(decoder.decode(bytes)).toUtf8();
}

} // namespace

TDayFigures& TDayFigures::operator+=(const TDayFigures& other)
{
    Wasted = addCount(Wasted, other.Wasted);
    Total = addCount(Total, other.Total);
    Clicks = addCount(Clicks, other.Clicks);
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
    QDateTime lastEnd = now;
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
    FDay = now.addMSecs(-1).date();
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
    ++FDays[now.date()].Clicks;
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
    const QByteArray bytes = asUtf8(original);
    char separator = ',';
    for (qsizetype begin = 0, number = 0; begin < bytes.size(); ++number) {
        qsizetype end = bytes.indexOf('\n', begin);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView whole = QByteArrayView(bytes).sliced(begin, end - begin);
        begin = end + 1;
        QByteArrayView line = withoutByteOrderMarks(whole);
        if (line.endsWith('\r'))
            line.chop(1);
        if (number == 0) {
            if (const std::optional<char> named = headerSeparator(line)) {
                separator = *named;
                continue;
            }
        }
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
    }
    return text;
}

namespace {

void appendDigits(QByteArray& bytes, int value, int digits)
{
    char text[4];
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        text[i] = char('0' + value % 10);
    bytes.append(text, digits);
}

void appendDay(QByteArray& bytes, const QDate& date, const TDayFigures& figures, QByteArrayView lineEnd)
{
    // "2026-12-16": QDate::toString builds a QString through the locale's machinery, most of a large file's write.
    // A year ISO form cannot write in four digits (a clock gone wild) goes through it all the same.
    if (date.year() >= 1 && date.year() <= 9999) {
        appendDigits(bytes, date.year(), 4);
        bytes += '-';
        appendDigits(bytes, date.month(), 2);
        bytes += '-';
        appendDigits(bytes, date.day(), 2);
    } else {
        bytes += date.toString(Qt::ISODate).toLatin1();
    }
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
