// SPDX-License-Identifier: Unlicense
// TIniText: the settings file's text in memory, read and changed by section and key.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The text of a settings file in memory: split into lines once, then read and changed by section and key, keeping
// every byte a change does not concern, so a hand-edited file stays as its author left it.
// Not QSettings: it drops comments and escapes keys with spaces, so the fixed line and a person's notes would not
// survive a write.
//
// Reading never fails: names compare without regard to ASCII case, blanks around names and values are ignored, the
// first matching section and the first matching key in it win (keys before the first section header belong to none),
// lines beginning with ";" are comments, and a value is at most 1023 characters.
//
// A write changes the one line of the key (or adds it after the last non-blank line of its section, or adds the
// section at the end), in the style of the text's first line break. Names and values the format cannot hold (a line
// break anywhere, "=" in a key, "]" in a section, a key beginning with ";" or "[") are a programming error and throw
// std::invalid_argument before anything changes.
class TIniText
{
public:
    TIniText() = default;
    // Throws std::length_error for a text of 4 GiB or more, std::bad_alloc when memory runs out.
    explicit TIniText(QByteArray bytes);

    const QByteArray& Bytes() const { return FBytes; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal with an optional sign, or "$" (also written "0x") and hexadecimal digits; anything else, or a number
    // outside the signed 32-bit range, gives the default.
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;
    // Any non-zero integer is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Throws std::invalid_argument when the format cannot hold the line; nothing is looked at or changed.
    static void CheckWritable(const QString& section, const QString& key, const QString& value);

    // A text that would grow to 4 GiB throws std::length_error and stays as it was.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);
    void WriteBool(const QString& section, const QString& key, bool value);

private:
    // A non-blank line that lookups and changes need: a section header, a key line, or the last other line before a
    // section header or the end (where a new key of that section goes). Its offset in FBytes takes 32 bits, and its
    // end is found again when needed, so that a 20 MB file of short lines keeps a small index.
    struct TLine
    {
        enum TKind : quint8 { lkOther, lkSection, lkKey };

        quint32 Begin = 0;
        TKind Kind = lkOther;
    };

    // Where a section and a key of it sit among FLines; -1 when absent.
    struct TPlace
    {
        qsizetype Section = -1;
        qsizetype Key = -1;
        qsizetype LastFilled = -1; // last line of the section, where a new key goes after
    };

    struct TBounds
    {
        qsizetype End = 0;
        qsizetype Next = 0;
    };

    void parse();
    void noteLineBreak(qsizetype lineFeed);
    TBounds boundsOf(qsizetype begin) const;
    QByteArrayView textOf(const TLine& line) const;
    bool mayBeKey(const TLine& line, QStringView key) const;
    TPlace find(QStringView section, QStringView key) const;
    // The value of the key, without the blanks around it, as it stands in the text.
    std::optional<QByteArrayView> valueOf(QStringView section, QStringView key) const;
    void splice(qsizetype at, qsizetype length, const QByteArray& text, qsizetype firstShifted);

    QByteArray FBytes;
    QList<TLine> FLines;
    bool FHasLineBreak = false;
    QByteArray FLineBreak = QByteArrayLiteral("\n");
};
