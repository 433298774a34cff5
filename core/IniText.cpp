// SPDX-License-Identifier: Unlicense
// TIniText: the lines parsed once, the reading rules, and edits that keep every other byte.
#include "core/IniText.h"

#include <QStringDecoder>
#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

constexpr qsizetype MaxValueLength = 1023;
// A character takes at most four bytes of UTF-8, so a value's first 4 x 1023 bytes hold every character kept: a
// megabyte-long value is not decoded whole to keep a thousand characters of it.
constexpr qsizetype MaxValueBytes = 4 * MaxValueLength;
constexpr qsizetype MaxTextSize = std::numeric_limits<quint32>::max();
const QByteArray Utf8Bom("\xEF\xBB\xBF");

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char16_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Blanks around a name asked for do not count, as the blanks around the names in the file do not.
QStringView trimmedName(QStringView name)
{
    while (!name.isEmpty() && isBlank(name.front().unicode()))
        name = name.sliced(1);
    while (!name.isEmpty() && isBlank(name.back().unicode()))
        name.chop(1);
    return name;
}

bool isAscii(QStringView name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A name in the file (UTF-8) and a name asked for: ASCII letters match in either case, anything else must be the same
// bytes. An ASCII name is compared as it stands, so that reads do not encode their names for every line.
bool sameName(QByteArrayView bytes, QStringView name)
{
    if (!isAscii(name)) {
        const QByteArray encoded = name.toUtf8();
        return bytes.size() == encoded.size()
            && std::equal(bytes.begin(), bytes.end(), encoded.begin(),
                          [](char a, char b) { return asciiLower(a) == asciiLower(b); });
    }
    return bytes.size() == name.size() && std::equal(bytes.begin(), bytes.end(), name.begin(), [](char a, QChar b) {
               return asciiLower(a) == asciiLower(static_cast<char>(b.unicode()));
           });
}

// The name inside "[name]"; a header without its closing bracket runs to the end of the line.
QByteArrayView sectionName(QByteArrayView text)
{
    const qsizetype close = text.indexOf(']');
    return text.sliced(1, (close < 0 ? text.size() : close) - 1).trimmed();
}

QByteArrayView keyName(QByteArrayView text)
{
    return text.first(text.indexOf('=')).trimmed();
}

QByteArrayView keyValue(QByteArrayView text)
{
    return text.sliced(text.indexOf('=') + 1).trimmed();
}

// The first 1023 characters; a character outside the basic plane counts once and is never split.
QString cutValue(const QString& text)
{
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (characters == MaxValueLength)
            return text.left(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++characters;
    }
    return text;
}

// QString::fromUtf8 drops a leading U+FEFF; in a value it is a character like any other.
QString decodeValue(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes.first(qMin(bytes.size(), MaxValueBytes)));
}

char16_t codeOf(char c)
{
    return static_cast<uchar>(c);
}

char16_t codeOf(QChar c)
{
    return c.unicode();
}

int digitValue(char16_t u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The integer rule over a value's text: UTF-16, or ASCII bytes.
template<typename TView> std::optional<qint32> parseInteger(TView text)
{
    qsizetype i = 0;
    bool negative = false;
    int base = 10;
    if (text.size() > 2 && codeOf(text[0]) == '0' && (codeOf(text[1]) == 'x' || codeOf(text[1]) == 'X')) {
        // "0x" stands for "$", and so comes without a sign.
        base = 16;
        i = 2;
    } else {
        if (i < text.size() && (codeOf(text[i]) == '+' || codeOf(text[i]) == '-')) {
            negative = codeOf(text[i]) == '-';
            ++i;
        }
        if (i < text.size() && codeOf(text[i]) == '$') {
            base = 16;
            ++i;
        }
    }
    if (i == text.size())
        return std::nullopt;
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(codeOf(text[i]));
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<qint32>(negative ? -magnitude : magnitude);
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Names and values as they will be written: the trimmed names' bytes are given too.
void checkHoldable(const QString& section,
                   const QString& key,
                   const QString& value,
                   QByteArrayView sectionBytes,
                   QByteArrayView keyBytes)
{
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value) || sectionBytes.contains(']')
        || keyBytes.contains('=') || keyBytes.startsWith(';') || keyBytes.startsWith('['))
        throw std::invalid_argument("TIniFile: the settings file cannot hold this name or value");
}

// The pieces one after the other, in one allocation.
QByteArray joined(std::initializer_list<QByteArrayView> pieces)
{
    qsizetype size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    QByteArray result;
    result.reserve(size);
    for (const QByteArrayView piece : pieces)
        result.append(piece);
    return result;
}

} // namespace

TIniText::TIniText(QByteArray bytes) : FBytes(std::move(bytes))
{
    if (FBytes.size() >= MaxTextSize)
        throw std::length_error("TIniText: text too large");
    parse();
}

void TIniText::parse()
{
    const qsizetype start = FBytes.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    // Room for every line at once, so that a file of many short lines is not copied again and again as it grows.
    FLines.reserve(FBytes.count('\n') + 1);
    TLine lastOther;
    bool otherIsLast = false;
    for (qsizetype pos = start; pos < FBytes.size();) {
        TLine line {static_cast<quint32>(pos), TLine::lkOther};
        const TBounds bounds = boundsOf(pos);
        if (!FHasLineBreak && bounds.Next > bounds.End)
            noteLineBreak(bounds.Next - 1);
        const QByteArrayView text = QByteArrayView(FBytes).sliced(pos, bounds.End - pos).trimmed();
        pos = bounds.Next;
        if (text.isEmpty())
            continue;
        if (text.startsWith('['))
            line.Kind = TLine::lkSection;
        else if (!text.startsWith(';') && text.contains('='))
            line.Kind = TLine::lkKey;
        if (line.Kind == TLine::lkOther) {
            lastOther = line;
            otherIsLast = true;
            continue;
        }
        if (line.Kind == TLine::lkSection && otherIsLast)
            FLines.append(lastOther);
        otherIsLast = false;
        FLines.append(line);
    }
    if (otherIsLast)
        FLines.append(lastOther);
}

// New lines take the style of the text's first line break, the platform's in a text without one.
void TIniText::noteLineBreak(qsizetype lineFeed)
{
    FHasLineBreak = true;
    FLineBreak = lineFeed > 0 && FBytes[lineFeed - 1] == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// Where the line starting at begin ends, before a line feed and a carriage return just before it, and where the
// following line starts; both are the end of the text for a last line without a line break.
TIniText::TBounds TIniText::boundsOf(qsizetype begin) const
{
    const qsizetype lineFeed = FBytes.indexOf('\n', begin);
    if (lineFeed < 0)
        return {FBytes.size(), FBytes.size()};
    return {lineFeed > begin && FBytes[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed, lineFeed + 1};
}

QByteArrayView TIniText::textOf(const TLine& line) const
{
    return QByteArrayView(FBytes).sliced(line.Begin, boundsOf(line.Begin).End - line.Begin).trimmed();
}

// A key line whose first character cannot begin the name is passed over without looking for its "=": in a file of
// many keys most lines are.
bool TIniText::mayBeKey(const TLine& line, QStringView key) const
{
    if (!key.isEmpty() && key.front().unicode() >= 0x80)
        return true;
    qsizetype i = line.Begin;
    while (isBlank(static_cast<uchar>(FBytes[i])))
        ++i;
    return asciiLower(FBytes[i]) == (key.isEmpty() ? '=' : asciiLower(static_cast<char>(key.front().unicode())));
}

TIniText::TPlace TIniText::find(QStringView section, QStringView key) const
{
    section = trimmedName(section);
    key = trimmedName(key);
    TPlace place;
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        if (place.Section < 0) {
            if (line.Kind == TLine::lkSection && sameName(sectionName(textOf(line)), section))
                place.Section = place.LastFilled = i;
            continue;
        }
        if (line.Kind == TLine::lkSection)
            break;
        place.LastFilled = i;
        if (line.Kind == TLine::lkKey && place.Key < 0 && mayBeKey(line, key) && sameName(keyName(textOf(line)), key))
            place.Key = i;
    }
    return place;
}

std::optional<QByteArrayView> TIniText::valueOf(QStringView section, QStringView key) const
{
    const TPlace place = find(section, key);
    if (place.Key < 0)
        return std::nullopt;
    return keyValue(textOf(FLines[place.Key]));
}

QString TIniText::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const std::optional<QByteArrayView> value = valueOf(section, key);
    return value ? cutValue(decodeValue(*value)) : defaultValue;
}

qint32 TIniText::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const
{
    // A missing key and an empty value are no number and give the default.
    const std::optional<QByteArrayView> value = valueOf(section, key);
    if (!value)
        return defaultValue;
    // Where the first 1023 bytes are ASCII they are the text a read gives, and need no decoding.
    const QByteArrayView head = value->first(qMin(value->size(), MaxValueLength));
    if (std::all_of(head.begin(), head.end(), [](char c) { return static_cast<uchar>(c) < 0x80; }))
        return parseInteger(head).value_or(defaultValue);
    const QString text = cutValue(decodeValue(*value));
    return parseInteger(QStringView(text)).value_or(defaultValue);
}

bool TIniText::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniText::CheckWritable(const QString& section, const QString& key, const QString& value)
{
    checkHoldable(section, key, value, section.toUtf8().trimmed(), key.toUtf8().trimmed());
}

// Replaces length bytes at at with text, and moves the lines from firstShifted on by the difference. Throws before
// anything changes when the text would grow too large or memory runs out.
void TIniText::splice(qsizetype at, qsizetype length, const QByteArray& text, qsizetype firstShifted)
{
    const qsizetype growth = text.size() - length;
    if (FBytes.size() + growth >= MaxTextSize)
        throw std::length_error("TIniText: text too large");
    FBytes.replace(at, length, text);
    for (qsizetype i = firstShifted; i < FLines.size(); ++i)
        FLines[i].Begin = static_cast<quint32>(FLines[i].Begin + growth);
    // The first line break a text gets may follow a carriage return that ended it, and so be CR LF.
    if (!FHasLineBreak && text.contains('\n'))
        noteLineBreak(FBytes.indexOf('\n'));
}

void TIniText::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray sectionBytes = section.toUtf8().trimmed();
    const QByteArray keyBytes = key.toUtf8().trimmed();
    checkHoldable(section, key, value, sectionBytes, keyBytes);
    const QByteArray keyLine = joined({keyBytes, "=", value.toUtf8()});
    const TPlace place = find(section, key);
    if (place.Key >= 0) {
        const TLine& line = FLines[place.Key];
        splice(line.Begin, boundsOf(line.Begin).End - line.Begin, keyLine, place.Key + 1);
        return;
    }
    // Room in the index first and the text after it, so that a failure leaves both as they were.
    TLine added[2];
    qsizetype count = 1;
    qsizetype first = 0;
    qsizetype at = 0;
    QByteArray text;
    if (place.Section >= 0) {
        // A text that ends without a line break keeps ending without one.
        at = boundsOf(FLines[place.LastFilled].Begin).Next;
        const bool openLastLine = at == FBytes.size() && !FBytes.endsWith('\n');
        text = openLastLine ? joined({FLineBreak, keyLine}) : joined({keyLine, FLineBreak});
        added[0] = {static_cast<quint32>(openLastLine ? at + FLineBreak.size() : at), TLine::lkKey};
        first = place.LastFilled + 1;
    } else {
        const qsizetype start = FBytes.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
        const bool openLastLine = FBytes.size() > start && !FBytes.endsWith('\n');
        const QByteArray header = joined({"[", sectionBytes, "]"});
        at = FBytes.size();
        text = openLastLine ? joined({FLineBreak, header, FLineBreak, keyLine})
                            : joined({header, FLineBreak, keyLine, FLineBreak});
        const qsizetype headerBegin = openLastLine ? at + FLineBreak.size() : at;
        added[0] = {static_cast<quint32>(headerBegin), TLine::lkSection};
        added[1] = {static_cast<quint32>(headerBegin + header.size() + FLineBreak.size()), TLine::lkKey};
        count = 2;
        first = FLines.size();
    }
    FLines.insert(first, count, TLine());
    try {
        splice(at, 0, text, first + count);
    } catch (...) {
        FLines.remove(first, count);
        throw;
    }
    std::copy(added, added + count, FLines.begin() + first);
}

void TIniText::WriteInteger(const QString& section, const QString& key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

void TIniText::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
