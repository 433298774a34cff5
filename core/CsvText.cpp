// SPDX-License-Identifier: Unlicense
// The CSV reading and writing the history and causes files share.
#include "core/CsvText.h"

#include <QStringDecoder>

namespace {

constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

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

void appendDigits(QByteArray& bytes, int value, int digits)
{
    char text[4];
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        text[i] = char('0' + value % 10);
    bytes.append(text, digits);
}

} // namespace

std::optional<qint64> ParseCount(QByteArrayView text)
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

qint64 AddCount(qint64 sum, qint64 count)
{
    if (count < 0)
        return count < -sum ? 0 : sum + count;
    return count > MaxHistoryCount - sum ? MaxHistoryCount : sum + count;
}

QDate ParseIsoDate(QByteArrayView text)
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

void AppendIsoDate(QByteArray& bytes, const QDate& date)
{
    // QDate::toString builds a QString through the locale's machinery, most of a large file's write. A year ISO form
    // cannot write in four digits (a clock gone wild) goes through it all the same.
    if (date.year() >= 1 && date.year() <= 9999) {
        appendDigits(bytes, date.year(), 4);
        bytes += '-';
        appendDigits(bytes, date.month(), 2);
        bytes += '-';
        appendDigits(bytes, date.day(), 2);
    } else {
        bytes += date.toString(Qt::ISODate).toLatin1();
    }
}

std::optional<QList<QByteArray>> CsvFields(QByteArrayView line, char separator, qsizetype count)
{
    QList<QByteArray> fields;
    fields.reserve(count);
    qsizetype at = 0;
    for (;;) {
        if (fields.size() == count)
            return std::nullopt;
        QByteArray& field = fields.emplace_back();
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
    if (fields.size() != count)
        return std::nullopt;
    return fields;
}

QByteArray CsvField(QByteArrayView text)
{
    const bool quoted = !text.isEmpty()
        && (text.front() == ' ' || text.back() == ' '
            || std::any_of(text.begin(), text.end(), [](char c) { return QByteArrayView(",;\t\"\r\n").contains(c); }));
    if (!quoted)
        return text.toByteArray();
    QByteArray field = "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + '"';
}

std::optional<char> CsvHeaderSeparator(QByteArrayView line, const QByteArray& header)
{
    const QList<QByteArray> names = header.split(',');
    for (const char separator : {',', ';', '\t'}) {
        const auto fields = CsvFields(line, separator, names.size());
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

QByteArrayView WithoutByteOrderMarks(QByteArrayView line)
{
    while (line.startsWith(ByteOrderMark))
        line = line.sliced(ByteOrderMark.size());
    return line;
}

QByteArray CsvAsUtf8(const QByteArray& bytes)
{
    const bool little = bytes.startsWith("\xFF\xFE");
    if (!little && !bytes.startsWith("\xFE\xFF"))
        return bytes;
    QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(decoder.decode(bytes)).toUtf8();
}
