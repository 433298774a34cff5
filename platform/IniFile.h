#pragma once

#include <QString>

// The settings file: a classic sectioned key=value text file, read forgivingly and written through at once,
// keeping every byte the write does not concern so a hand-edited file stays as its author left it.
//
// Reading never fails: a missing, unreadable or malformed file reads as the defaults. Names compare without
// regard to ASCII case, blanks around names and values are ignored, the first matching section and the first
// matching key in it win, and a value is at most 1023 characters.
//
// Every write reads the current file, changes the one line of the key (or adds it at the end of its section,
// or adds the section at the end of the file), and replaces the file with a fully written, flushed temporary
// copy, so a crash leaves either the old or the new file. A write that cannot be completed throws
// EQuobbleError("Unable to write to <file name>") and leaves the old file as it was. Names and values the
// format cannot hold (a line break anywhere, "=" in a key, "]" in a section, a key beginning with ";" or "[")
// are a programming error and throw std::invalid_argument.
class TIniFile
{
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal with an optional sign, or "$" (also written "0x") and hexadecimal digits; anything else, or a
    // number outside the signed 32-bit range, gives the default.
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;
    // Any non-zero integer is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);
    void WriteBool(const QString& section, const QString& key, bool value);

private:
    QString FFileName;
};
