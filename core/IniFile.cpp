// SPDX-License-Identifier: Unlicense
// TIniFile: the settings text read from disk once, each write taken to the file under the writers' lock.
#include "core/IniFile.h"

#include "core/Errors.h"

#include <new>
#include <stdexcept>

namespace {

// An unreadable file, or one too large for memory, is read as an empty one.
std::optional<TIniText> parsed(std::optional<QByteArray> bytes)
{
    // No value here means the bytes could not be had or parsed, which callers must tell from an
    // empty text: text() reads it as empty, while takeTurn() refuses to write over it.
    if (!bytes)
        return std::nullopt;
    try {
        return TIniText(std::move(*bytes));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFile(fileName) { }

const QString& TIniFile::FileName() const
{
    return FFile.FileName();
}

const TIniText& TIniFile::text() const
{
    // A failed read is kept as an empty text too, so later reads give defaults without trying the
    // disk again until a write's turn replaces it.
    if (!FText)
        FText = parsed(FFile.ReadWhole()).value_or(TIniText());
    return *FText;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return text().ReadString(section, key, defaultValue);
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const
{
    return text().ReadInteger(section, key, defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return text().ReadBool(section, key, defaultValue);
}

bool TIniFile::takeTurn()
{
    // Later writes build on the text in memory, which may hold an edit whose replacement failed;
    // reading again would lose it.
    if (FTextOfTurn)
        return true;
    if (!FFile.Lock())
        return false;
    std::optional<TIniText> current = parsed(FFile.ReadWhole());
    if (!current)
        return false;
    // Replaced only once the fresh text has parsed, so a failed turn leaves what earlier reads
    // saw.
    FText = std::move(current);
    FTextOfTurn = true;
    return true;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TIniText::CheckWritable(section, key, value);
    bool written = false;
    QString reason;
    try {
        if (takeTurn()) {
            // The edit comes before the replacement: if A=1 fails to reach the disk, a later
            // successful B=2 writes both.
            FText->WriteString(section, key, value);
            written = FFile.ReplaceWhole(FText->Bytes());
        }
        reason = FFile.ErrorString();
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("not enough memory");
    } catch (const std::length_error&) {
        reason = QStringLiteral("not enough memory");
    }
    if (!written)
        throw EQuobbleError(QStringLiteral("Unable to write to %1: %2").arg(FileName(), reason));
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    // ReadBool takes a number, non-zero being true; the word "true" would read as the default.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
