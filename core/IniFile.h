// SPDX-License-Identifier: Unlicense
// TIniFile: the settings file on disk, read once and written through at once.
#pragma once

#include "core/IniText.h"
#include "platform/LockedFile.h"

#include <QString>
#include <optional>

// The settings file: read forgivingly and written through at once, every write keeping the bytes it does not
// concern (the rules of the text are TIniText's).
//
// The file is read and parsed once, on the object's first use. A first read reads it as it is; a first write first
// takes the writers' lock (TLockedFile: at most about a second's wait) and reads the file under it, and the object
// holds the lock until it goes, so no other running copy writes between the writes of one object. A write after reads
// takes the lock and reads the file again, since another program may have replaced it meanwhile.
//
// Reading never fails: a missing, unreadable or too large file reads as the defaults. Each write replaces the whole
// file atomically; a write that cannot be completed (no lock, a file that cannot be read, so is never replaced by
// what this object knows of it, a refused replacement) throws EQuobbleError("Unable to write to <file name>: <reason>")
// and leaves the file as it was; the object keeps the value, and its next write that succeeds takes it to the file too.
// Names and values the format cannot hold throw std::invalid_argument before anything is read or written.
class TIniFile
{
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);
    void WriteBool(const QString& section, const QString& key, bool value);

private:
    const TIniText& text() const;
    bool takeTurn();

    TLockedFile FFile;
    mutable std::optional<TIniText> FText; // the file's text, once read
    bool FTextOfTurn = false; // FText was read under the lock and is what the file holds
};
