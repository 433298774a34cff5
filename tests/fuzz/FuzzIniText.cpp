// SPDX-License-Identifier: Unlicense
// FuzzIniText: every name pair read, a write, and a second write against a fresh parse of the result.
#include "fuzz/FuzzIniText.h"

#include "core/IniText.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString Sections[]
    = {QStringLiteral("Settings"), QStringLiteral(" sETTINGS "), QStringLiteral("Other"), QString()};
const QString Keys[] = {QStringLiteral("Left"), QStringLiteral("TOP"), QStringLiteral("ShowHint"),
                        QStringLiteral("yes THAT is a great software "), QString()};
constexpr qsizetype PairCount = std::size(Sections) * std::size(Keys);
const QString Missing = QStringLiteral("<missing>");
constexpr qint32 DefaultA = 12345;
constexpr qint32 DefaultB = -6789;
constexpr qsizetype MaxCharacters = 1023;

const QString& sectionOf(qsizetype pair)
{
    return Sections[pair / std::size(Keys)];
}

const QString& keyOf(qsizetype pair)
{
    return Keys[pair % std::size(Keys)];
}

QString where(qsizetype pair)
{
    return QStringLiteral("[%1] %2: ").arg(sectionOf(pair), keyOf(pair));
}

// The first 1023 characters of the UTF-8 bytes, a leading U+FEFF kept (QString::fromUcs4 would drop it).
QString referenceDecode(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString whole = decoder.decode(bytes);
    if (whole.size() <= MaxCharacters)
        return whole;
    const QList<uint> characters = whole.toUcs4();
    QString text;
    for (qsizetype i = 0; i < qMin(characters.size(), MaxCharacters); ++i)
        text += QChar::fromUcs4(characters[i]);
    return text;
}

// A name without the blanks around it, as the lines are compared with it.
QByteArray comparable(const QString& name)
{
    return name.toUtf8().trimmed();
}

bool sameIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    };
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// An independent reading of every pair, line by line, without the index the unit keeps: what each pair reads, or
// Missing.
QList<QString> referenceTexts(QByteArrayView bytes)
{
    static const QList<QByteArray> sectionNames = [] {
        QList<QByteArray> names;
        for (const QString& section : Sections)
            names.append(comparable(section));
        return names;
    }();
    static const QList<QByteArray> keyNames = [] {
        QList<QByteArray> names;
        for (const QString& key : Keys)
            names.append(comparable(key));
        return names;
    }();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QList<QString> texts(PairCount, Missing);
    bool done[std::size(Sections)] = {};
    bool inside[std::size(Sections)] = {};
    for (qsizetype begin = 0; begin <= bytes.size();) {
        qsizetype lineFeed = bytes.indexOf('\n', begin);
        if (lineFeed < 0)
            lineFeed = bytes.size();
        const QByteArrayView line = bytes.sliced(begin, lineFeed - begin).trimmed();
        begin = lineFeed + 1;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name = line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed();
            for (qsizetype s = 0; s < sectionNames.size(); ++s) {
                // Only the first section of a name is searched.
                done[s] = done[s] || inside[s];
                inside[s] = !done[s] && sameIgnoringAsciiCase(name, sectionNames[s]);
            }
        } else if (!line.startsWith(';') && line.contains('=')) {
            const qsizetype equals = line.indexOf('=');
            const QByteArrayView name = line.first(equals).trimmed();
            for (qsizetype pair = 0; pair < PairCount; ++pair) {
                if (inside[pair / keyNames.size()] && texts[pair] == Missing
                    && sameIgnoringAsciiCase(name, keyNames[pair % keyNames.size()]))
                    texts[pair] = referenceDecode(line.sliced(equals + 1).trimmed());
            }
        }
    }
    return texts;
}

// An independent reading of the integer rule: the form checked by hand, the value through Qt's own number parser.
std::optional<qint32> referenceInteger(QStringView text)
{
    bool negative = false;
    int base = 10;
    if (text.size() > 2 && text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        text = text.sliced(2);
    } else {
        if (text.startsWith(u'+') || text.startsWith(u'-')) {
            negative = text.startsWith(u'-');
            text = text.sliced(1);
        }
        if (text.startsWith(u'$')) {
            base = 16;
            text = text.sliced(1);
        }
    }
    const auto isDigit = [base](QChar c) {
        return (c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    while (text.size() > 1 && text.startsWith(u'0'))
        text = text.sliced(1);
    if (text.size() > 12)
        return std::nullopt;
    bool ok = false;
    const qint64 value = (negative ? -1 : 1) * text.toLongLong(&ok, base);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

// Reads one pair with every reader and checks them against the text it should read. A missing key gives the defaults
// by a path the unit tests cover, so the number readers are only checked where there is a text; there, the second
// default tells a number that equals the first default from the default itself.
QString checkReaders(const TIniText& ini, qsizetype pair, const QString& expected)
{
    const QString& section = sectionOf(pair);
    const QString& key = keyOf(pair);
    const QString text = ini.ReadString(section, key, Missing);
    if (text != expected)
        return where(pair) + QStringLiteral("reads \"%1\", line by line \"%2\"").arg(text, expected);
    if (text == Missing)
        return QString();
    const std::optional<qint32> number = referenceInteger(text);
    const qint32 a = ini.ReadInteger(section, key, DefaultA);
    const qint32 b = ini.ReadInteger(section, key, DefaultB);
    if (a != number.value_or(DefaultA) || b != number.value_or(DefaultB))
        return where(pair) + QStringLiteral("integer %1/%2 from \"%3\"").arg(a).arg(b).arg(text);
    if (ini.ReadBool(section, key, true) != (number.value_or(1) != 0)
        || ini.ReadBool(section, key, false) != (number.value_or(0) != 0))
        return where(pair) + QStringLiteral("Boolean does not follow the integer");
    return QString();
}

// A write changes at most one line: what differs between old and new holds no line break of the old text.
bool changeWithinOneLine(QByteArrayView before, QByteArrayView after)
{
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return !before.sliced(prefix, before.size() - prefix - suffix).contains('\n');
}

// Pairs that name the same key: blanks around the names and the case of their letters do not count.
bool samePair(qsizetype a, qsizetype b)
{
    static const QList<bool> same = [] {
        QList<bool> table;
        for (qsizetype i = 0; i < PairCount; ++i) {
            for (qsizetype j = 0; j < PairCount; ++j)
                table.append(sectionOf(i).trimmed().compare(sectionOf(j).trimmed(), Qt::CaseInsensitive) == 0
                             && keyOf(i).trimmed().compare(keyOf(j).trimmed(), Qt::CaseInsensitive) == 0);
        }
        return table;
    }();
    return same[a * PairCount + b];
}

// After a write of the pair written, the edited text reads what its lines hold: the written pair its value (with
// every reader) and every other pair what it read before.
QString checkAfterWrite(const TIniText& ini, qsizetype written, const QString& value, const QList<QString>& texts)
{
    const QList<QString> lines = referenceTexts(ini.Bytes());
    for (qsizetype pair = 0; pair < PairCount; ++pair) {
        const bool changed = samePair(pair, written);
        const QString& expected = changed ? value : texts[pair];
        if (lines[pair] != expected)
            return where(pair)
                + QStringLiteral("holds \"%1\", expected \"%2\" after writing %3")
                      .arg(lines[pair], expected, where(written));
        const QString text = ini.ReadString(sectionOf(pair), keyOf(pair), Missing);
        const QString fault = changed ? checkReaders(ini, pair, expected)
            : text != expected        ? where(pair) + QStringLiteral("reads \"%1\"").arg(text)
                                      : QString();
        if (!fault.isEmpty())
            return QStringLiteral("after writing %1: %2, expected \"%3\"").arg(where(written), fault, expected);
    }
    return QString();
}

struct TWrite
{
    qsizetype Pair = 0;
    QString Value;
};

// The bytes also choose the pairs to write and their values (line breaks cannot be part of a value).
TWrite chosenWrite(QByteArrayView data, qsizetype first)
{
    const auto byteAt = [&](qsizetype i) {
        return i < data.size() ? static_cast<uchar>(data[i]) : uchar(0);
    };
    QByteArray valueBytes = data.last(qMin<qsizetype>(data.size(), byteAt(first + 2) % 48)).toByteArray();
    valueBytes.replace('\n', ' ').replace('\r', ' ');
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const qsizetype pair
        = qsizetype(byteAt(first) % std::size(Sections) * std::size(Keys) + byteAt(first + 1) % std::size(Keys));
    return {pair, decoder.decode(valueBytes)};
}

} // namespace

QString FuzzIniText(QByteArrayView data)
{
    TIniText ini(data.toByteArray());
    const QList<QString> texts = referenceTexts(data);
    for (qsizetype pair = 0; pair < PairCount; ++pair) {
        const QString fault = checkReaders(ini, pair, texts[pair]);
        if (!fault.isEmpty())
            return fault;
    }

    const TWrite first = chosenWrite(data, 0);
    ini.WriteString(sectionOf(first.Pair), keyOf(first.Pair), first.Value);
    if (!changeWithinOneLine(data, ini.Bytes()))
        return QStringLiteral("the write changed more than one line");
    // What reads back: the value without the ASCII blanks around it, cut after 1023 characters.
    QString fault = checkAfterWrite(ini, first.Pair, referenceDecode(first.Value.toUtf8().trimmed()), texts);
    if (!fault.isEmpty())
        return fault;

    // The lines found at the parse moved along with the first write: a second write goes where it goes in the same
    // bytes parsed anew.
    const TWrite second = chosenWrite(data, 3);
    TIniText fresh(ini.Bytes());
    fresh.WriteString(sectionOf(second.Pair), keyOf(second.Pair), second.Value);
    const QByteArray before = ini.Bytes();
    ini.WriteString(sectionOf(second.Pair), keyOf(second.Pair), second.Value);
    if (fresh.Bytes() != ini.Bytes())
        return QStringLiteral("writing %1 after a write puts it elsewhere than in a fresh parse")
            .arg(where(second.Pair));
    if (!changeWithinOneLine(before, ini.Bytes()))
        return QStringLiteral("the second write changed more than one line");
    return QString();
}
