/*
 * Runs one input through TIniFile as a whole settings file on disk and compares the results with a
 * separate, simpler reading of the rules. Every section and key pair is read first and its text
 * remembered. One pair chosen by the input is then written through the same TIniFile object, the
 * file's bytes are compared with the old ones, and all pairs are read again. Only spellings of the
 * written pair may read differently. An empty string means no fault; otherwise the first fault is
 * returned as text, so the helpers' results are passed straight up.
 */
#include "tests/fuzz/FuzzIniFile.h"

#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <limits>
#include <optional>

namespace {

// The first two entries differ only in case and outer blanks and must reach the same section; the
// empty name is tried as well.
const QString Sections[]
    = {QStringLiteral("Settings"), QStringLiteral(" sETTINGS "), QStringLiteral("Other"), QString()};
const QString Keys[] = {QStringLiteral("Left"), QStringLiteral("TOP"), QStringLiteral("ShowHint"),
                        QStringLiteral("yes THAT is a great software "), QString()};
// Used as the default of ReadString, it tells an absent key from one with an empty value.
const QString Missing = QStringLiteral("<missing>");
// Two different defaults are needed: a text of "12345" gives 12345 twice, while a text that is no
// number gives 12345 and -6789.
constexpr qint32 DefaultA = 12345;
constexpr qint32 DefaultB = -6789;

qsizetype codePoints(const QString& text)
{
    // UCS-4 counts a surrogate pair as one character, where QString::size() would count two.
    return text.toUcs4().size();
}

// An independent reading of the integer rule, through Qt's own number parser.
std::optional<qint32> referenceInteger(QString text)
{
    // Rewrites 0x1F to $1F so one pattern serves both hex forms. A bare "0x" is left alone and
    // fails the pattern, as does "-0x1F", which does not start with 0x.
    if (text.size() > 2 && text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        text = u'$' + text.mid(2);
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\$?)([0-9A-Fa-f]+)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool hex = !match.captured(2).isEmpty();
    QString digits = match.captured(3);
    if (!hex && digits.contains(QRegularExpression(QStringLiteral("[A-Fa-f]"))))
        return std::nullopt;
    // Leading zeros go before the length test, so a long run of zeros ending in 7 still reads as
    // 7. The last digit stays, which keeps "0" from becoming empty.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // Twelve digits, even hex ones, fit easily in 64 bits, so neither the parse nor the negation
    // below can overflow.
    if (digits.size() > 12)
        return std::nullopt;
    bool ok = false;
    qint64 value = digits.toLongLong(&ok, hex ? 16 : 10);
    if (!ok)
        return std::nullopt;
    // The sign is applied before the range test, so -2147483648 is accepted while 2147483648 is
    // not.
    if (match.captured(1) == QStringLiteral("-"))
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

bool samePair(const QString& s1, const QString& k1, const QString& s2, const QString& k2)
{
    return s1.trimmed().compare(s2.trimmed(), Qt::CaseInsensitive) == 0
        && k1.trimmed().compare(k2.trimmed(), Qt::CaseInsensitive) == 0;
}

QString where(const QString& section, const QString& key)
{
    return QStringLiteral("[%1] %2: ").arg(section, key);
}

// Hands the text read back through the last parameter, for the caller to remember or compare.
QString checkReaders(const TIniFile& ini, const QString& section, const QString& key, QString& text)
{
    text = ini.ReadString(section, key, Missing);
    if (text != Missing && codePoints(text) > 1023)
        return where(section, key) + QStringLiteral("value longer than 1023 characters");
    const qint32 a = ini.ReadInteger(section, key, DefaultA);
    const qint32 b = ini.ReadInteger(section, key, DefaultB);
    const std::optional<qint32> expected = text == Missing ? std::nullopt : referenceInteger(text);
    if (a != expected.value_or(DefaultA) || b != expected.value_or(DefaultB))
        return where(section, key) + QStringLiteral("integer %1/%2 from \"%3\"").arg(a).arg(b).arg(text);
    // Without a number each call must return its own default, hence 1 for true and 0 for false;
    // with one, anything but 0 is true.
    if (ini.ReadBool(section, key, true) != (expected.value_or(1) != 0)
        || ini.ReadBool(section, key, false) != (expected.value_or(0) != 0))
        return where(section, key) + QStringLiteral("Boolean does not follow the integer");
    return QString();
}

// A write changes at most one line: what differs between old and new holds no line break of the old file.
bool changeWithinOneLine(const QByteArray& before, const QByteArray& after)
{
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix stops where the prefix ended, so the two never overlap. From "a=1\nb=2\n" to
    // "a=1\nb=3\n" only "2" is left in the middle, which has no line break; a pure insertion
    // leaves nothing.
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return !before.mid(prefix, before.size() - prefix - suffix).contains('\n');
}

} // namespace

QString FuzzIniFile(QByteArrayView data, const QString& directory)
{
    const QString path = directory + QStringLiteral("/QOB.INI");
    const QByteArray before = data.toByteArray();
    {
        // The inner block closes the file, and so flushes it, before TIniFile opens the same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(before) != before.size())
            return QStringLiteral("cannot prepare ") + path;
    }

    TIniFile ini(path);
    QList<QString> texts;
    for (const QString& section : Sections) {
        for (const QString& key : Keys) {
            QString text;
            const QString fault = checkReaders(ini, section, key, text);
            if (!fault.isEmpty())
                return fault;
            // Stored section by section, key by key; the loop after the write counts index in the
            // same order.
            texts.append(text);
        }
    }

    // The bytes also choose the key to write and its value (line breaks cannot be part of a value).
    const auto byteAt = [&](qsizetype i) {
        // Bytes past the end count as 0, so empty input writes an empty value to the first section
        // and key.
        return i < data.size() ? static_cast<uchar>(data[i]) : uchar(0);
    };
    const QString& section = Sections[byteAt(0) % std::size(Sections)];
    const QString& key = Keys[byteAt(1) % std::size(Keys)];
    // The value is taken from the end of the input, at most 47 bytes.
    QByteArray valueBytes = before.right(qMin<qsizetype>(before.size(), byteAt(2) % 48));
    valueBytes.replace('\n', ' ').replace('\r', ' ');
    // The flag keeps a leading U+FEFF as part of the value instead of dropping it as a byte order
    // mark.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString value = decoder.decode(valueBytes);
    try {
        ini.WriteString(section, key, value);
    } catch (const EQuobbleError& error) {
        return error.Message();
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file is gone after the write");
    const QByteArray after = file.readAll();
    if (!changeWithinOneLine(before, after))
        return QStringLiteral("the write changed more than one line");
    // The directory must hold nothing else before the call, since any extra entry, hidden ones
    // included, counts as left behind by the write.
    const QStringList entries = QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (entries != QStringList {QStringLiteral("QOB.INI")})
        return QStringLiteral("left behind: ") + entries.join(u' ');

    // What reads back: the value without the ASCII blanks around it, cut after 1023 characters.
    const auto isBlank = [](QChar c) {
        // QString::trimmed() would also strip Unicode spaces such as U+00A0, which have to survive
        // in a value.
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    };
    qsizetype first = 0;
    qsizetype last = value.size();
    while (first < last && isBlank(value[first]))
        ++first;
    while (last > first && isBlank(value[last - 1]))
        --last;
    // Cutting by code points keeps a surrogate pair whole at the limit.
    const QList<uint> characters = value.mid(first, last - first).toUcs4();
    QString writtenRead;
    for (qsizetype i = 0; i < qMin<qsizetype>(characters.size(), 1023); ++i) {
        const char32_t c = characters[i];
        if (QChar::requiresSurrogates(c)) {
            writtenRead += QChar(QChar::highSurrogate(c));
            writtenRead += QChar(QChar::lowSurrogate(c));
        } else
            writtenRead += QChar(c);
    }
    qsizetype index = 0;
    for (const QString& otherSection : Sections) {
        for (const QString& otherKey : Keys) {
            QString text;
            const QString fault = checkReaders(ini, otherSection, otherKey, text);
            if (!fault.isEmpty())
                return QStringLiteral("after the write: ") + fault;
            // Another spelling of the written pair, such as " sETTINGS " for Settings, must show
            // the new value too; the rest must read as before.
            const QString& expected = samePair(section, key, otherSection, otherKey) ? writtenRead : texts[index];
            if (text != expected)
                return where(otherSection, otherKey)
                    + QStringLiteral("reads \"%1\", expected \"%2\" after writing [%3] %4")
                          .arg(text, expected, section, key);
            ++index;
        }
    }
    return QString();
}
