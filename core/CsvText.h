// SPDX-License-Identifier: Unlicense
// What the program's CSV files share: fields as RFC 4180 reads them, what spreadsheets add when they save a file
// back, ISO dates and the counts the files hold.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <cstring>
#include <optional>

// The largest count the program's files hold: the reader takes numbers of up to 15 digits, and every sum stops here
// instead of wrapping round, so whatever the program writes it can read back.
constexpr qint64 MaxHistoryCount = 999'999'999'999'999;

// A count of a file: decimal digits only, at most MaxHistoryCount.
std::optional<qint64> ParseCount(QByteArrayView text);
// sum + count, stopping at 0 and at MaxHistoryCount instead of wrapping round; count may be below zero.
qint64 AddCount(qint64 sum, qint64 count);

// "2026-12-16", and only that form: the one the files are written in. Invalid for anything else.
QDate ParseIsoDate(QByteArrayView text);
// The date in that form.
void AppendIsoDate(QByteArray& bytes, const QDate& date);

// The count fields of one line as RFC 4180 reads them, each without its quotes; nothing when there are not exactly
// count of them, when a quote is not closed or when something follows a closing quote. A line break inside quotes is
// not followed to the next line: a quote left open by a hand edit would otherwise swallow every line after it.
std::optional<QList<QByteArray>> CsvFields(QByteArrayView line, char separator, qsizetype count);
// A field as RFC 4180 writes it: in double quotes, its quotes doubled, when it holds a separator a spreadsheet may use
// (comma, semicolon, tab), a quote, a line break, or blanks at either end.
QByteArray CsvField(QByteArrayView text);

// The separator (comma, semicolon or tab) the line names the columns of header with, case and blanks aside; nothing
// when it is not that header.
std::optional<char> CsvHeaderSeparator(QByteArrayView line, const QByteArray& header);

// The line without the UTF-8 byte order marks a spreadsheet may put before it.
QByteArrayView WithoutByteOrderMarks(QByteArrayView line);
// A spreadsheet's "Unicode text" is UTF-16 with a byte order mark; its lines are read as the same characters in
// UTF-8. Anything else is taken as it is.
QByteArray CsvAsUtf8(const QByteArray& bytes);

// Reads a file of the program's in the form a spreadsheet may have saved it back: as UTF-8, line by line, each without
// its byte order marks and CR; a first line that is the header gives the separator and is not handed on. Every other
// line goes to take(line, whole, separator), whole being the line as it stood (to keep when it does not read).
template<typename TTake> void ForEachCsvLine(const QByteArray& original, const QByteArray& header, TTake&& take)
{
    const QByteArray bytes = CsvAsUtf8(original);
    char separator = ',';
    const char* const data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype begin = 0, number = 0; begin < size; ++number) {
        const void* const newline = std::memchr(data + begin, '\n', static_cast<size_t>(size - begin));
        const qsizetype end = newline ? static_cast<const char*>(newline) - data : size;
        const QByteArrayView whole = QByteArrayView(bytes).sliced(begin, end - begin);
        begin = end + 1;
        QByteArrayView line = WithoutByteOrderMarks(whole);
        if (line.endsWith('\r'))
            line.chop(1);
        if (number == 0) {
            if (const std::optional<char> named = CsvHeaderSeparator(line, header)) {
                separator = *named;
                continue;
            }
        }
        take(line, whole, separator);
    }
}
