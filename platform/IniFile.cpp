#include "platform/IniFile.h"

#include "platform/Errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype MaxValueLength = 1023;
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// One line of the file as offsets into its bytes: End stops before the line break, Next is where the following
// line starts (Next == End only for a last line without a line break).
struct TIniLine
{
    enum TKind { lkOther, lkSection, lkKey };

    TKind Kind = lkOther;
    bool Blank = true;
    qsizetype Begin = 0;
    qsizetype End = 0;
    qsizetype Next = 0;
    QByteArrayView Name; // views into the file's bytes
    QByteArrayView Value;
};

// Where a section and a key of it sit among the lines; -1 when absent.
struct TIniPlace
{
    qsizetype SectionLine = -1;
    qsizetype KeyLine = -1;
    qsizetype LastFilledLine = -1; // last non-blank line of the section, where a new key goes after
};

QList<TIniLine> parseLines(const QByteArray& bytes)
{
    QList<TIniLine> lines;
    qsizetype pos = bytes.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    while (pos < bytes.size()) {
        TIniLine line;
        line.Begin = pos;
        const qsizetype lineFeed = bytes.indexOf('\n', pos);
        if (lineFeed < 0) {
            line.End = line.Next = bytes.size();
        } else {
            line.Next = lineFeed + 1;
            line.End = (lineFeed > pos && bytes[lineFeed - 1] == '\r') ? lineFeed - 1 : lineFeed;
        }
        const QByteArrayView text = QByteArrayView(bytes).sliced(line.Begin, line.End - line.Begin).trimmed();
        line.Blank = text.isEmpty();
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            line.Kind = TIniLine::lkSection;
            line.Name = text.sliced(1, (close < 0 ? text.size() : close) - 1).trimmed();
        } else if (!text.startsWith(';')) {
            const qsizetype equals = text.indexOf('=');
            if (equals >= 0) {
                line.Kind = TIniLine::lkKey;
                line.Name = text.first(equals).trimmed();
                line.Value = text.sliced(equals + 1).trimmed();
            }
        }
        lines.append(line);
        pos = line.Next;
    }
    return lines;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// Keys before the first section header belong to no section and are never found.
TIniPlace findPlace(const QList<TIniLine>& lines, QByteArrayView section, QByteArrayView key)
{
    TIniPlace place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TIniLine& line = lines[i];
        if (place.SectionLine < 0) {
            if (line.Kind == TIniLine::lkSection && sameName(line.Name, section))
                place.SectionLine = place.LastFilledLine = i;
            continue;
        }
        if (line.Kind == TIniLine::lkSection)
            break;
        if (!line.Blank)
            place.LastFilledLine = i;
        if (line.Kind == TIniLine::lkKey && place.KeyLine < 0 && sameName(line.Name, key))
            place.KeyLine = i;
    }
    return place;
}

// The style of the file's first line break; a file without one gets the platform's.
QByteArray lineBreakOf(const QByteArray& bytes)
{
    const qsizetype lineFeed = bytes.indexOf('\n');
    return (lineFeed > 0 && bytes[lineFeed - 1] == '\r') ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

QByteArray withValue(const QByteArray& bytes, const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const QList<TIniLine> lines = parseLines(bytes);
    const TIniPlace place = findPlace(lines, section, key);
    const QByteArray lineBreak = lineBreakOf(bytes);
    const QByteArray keyLine = key + '=' + value;
    QByteArray result = bytes;
    if (place.KeyLine >= 0) {
        const TIniLine& line = lines[place.KeyLine];
        result.replace(line.Begin, line.End - line.Begin, keyLine);
    } else if (place.SectionLine >= 0) {
        // A file that ends without a line break keeps ending without one.
        const TIniLine& line = lines[place.LastFilledLine];
        result.insert(line.Next, line.Next == line.End ? lineBreak + keyLine : keyLine + lineBreak);
    } else if (!lines.isEmpty() && lines.last().Next == lines.last().End) {
        result += lineBreak + '[' + section + ']' + lineBreak + keyLine;
    } else {
        result += '[' + section + ']' + lineBreak + keyLine + lineBreak;
    }
    return result;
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
    return decoder.decode(bytes);
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<qint32> parseInteger(QString text)
{
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        text.replace(0, 2, u'$');
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<qint32>(negative ? -magnitude : magnitude);
}

using TStat = struct stat;

enum class TReadResult { rrRead, rrMissing, rrFailed };

// Closes a file descriptor on every way out of a scope; the locks it holds go with it.
class TDescriptor
{
public:
    explicit TDescriptor(int fd) : FFd(fd) { }
    ~TDescriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int Get() const { return FFd; }

private:
    int FFd;
};

// Reads a regular file whole. A FIFO or device in the file's place must not block or be read.
TReadResult readRegularFile(const QByteArray& nativePath, QByteArray& bytes, TStat& status)
{
    const TDescriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        return errno == ENOENT ? TReadResult::rrMissing : TReadResult::rrFailed;
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return TReadResult::rrFailed;
    // One byte more than the size, so a file that grows meanwhile is read to its end too.
    bytes.resize(static_cast<qsizetype>(status.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t count = ::read(file.Get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (count == 0)
            break;
        if (count < 0 && errno != EINTR)
            return TReadResult::rrFailed;
        if (count > 0)
            filled += count;
    }
    bytes.truncate(filled);
    return TReadResult::rrRead;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// Temporary copies are named "<file>.<8 hex digits>.tmp" beside the file.
QString temporaryName(const QString& baseName)
{
    return baseName + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
}

bool isTemporaryName(const QString& name, const QString& baseName)
{
    const qsizetype hexLength = 8;
    if (name.size() != baseName.size() + 1 + hexLength + 4 || !name.startsWith(baseName + u'.')
        || !name.endsWith(QStringLiteral(".tmp")))
        return false;
    for (qsizetype i = baseName.size() + 1; i < baseName.size() + 1 + hexLength; ++i) {
        if (digitValue(name[i]) < 0)
            return false;
    }
    return true;
}

// A writer holds an exclusive lock on its temporary copy until the copy is renamed, so a copy whose lock can be
// taken was left by a writer that died: remove it. The file found must still be the one opened.
void removeStaleCopies(const QString& dirPath, const QString& baseName)
{
    const QStringList names = QDir(dirPath).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryName(name, baseName))
            continue;
        const QByteArray path = QFile::encodeName(dirPath + u'/' + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        TStat opened {};
        TStat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0
            && opened.st_nlink > 0 && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Creates and locks a new temporary copy. Another writer's clean-up may remove the file between its creation and
// the lock; then it has no name left and another is made.
int createLockedCopy(const QString& dirPath, const QString& baseName, QByteArray& copyPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        copyPath = QFile::encodeName(dirPath + u'/' + temporaryName(baseName));
        const int fd = ::open(copyPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        int locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR)
            locked = ::flock(fd, LOCK_EX);
        TStat status {};
        if (locked == 0 && ::fstat(fd, &status) == 0 && status.st_nlink > 0)
            return fd;
        ::close(fd);
        if (locked != 0) {
            ::unlink(copyPath.constData());
            return -1;
        }
    }
    return -1;
}

// Writers of the directory take turns, so none changes a content that another is about to replace (two programs
// closing at once would lose keys). A holder that does not let go within seconds, a stopped process, is not
// waited for: without the turn each replacement is still whole.
void takeTurn(int dirFd)
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        if (::flock(dirFd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR))
            return;
        ::usleep(1000);
    }
}

// The file's new content goes to a flushed temporary copy in the same directory that then takes the file's name,
// so the name always refers to a complete file. False when anything fails; the old file is then untouched.
template<typename TChange> bool replaceFile(const QString& fileName, TChange change)
{
    // Write through a symbolic link (a managed dotfile) instead of replacing the link.
    QString path = fileName;
    const QFileInfo link(fileName);
    if (link.isSymLink()) {
        const QString canonical = link.canonicalFilePath();
        path = canonical.isEmpty() ? link.symLinkTarget() : canonical;
    }
    const QFileInfo info(path);
    const QString dirPath = info.absolutePath();
    const QString baseName = info.fileName();
    if (baseName.isEmpty() || !QDir().mkpath(dirPath))
        return false;
    const TDescriptor dir(::open(QFile::encodeName(dirPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return false;
    takeTurn(dir.Get());

    const QByteArray nativePath = QFile::encodeName(info.absoluteFilePath());
    QByteArray old;
    TStat oldStatus {};
    const TReadResult read = readRegularFile(nativePath, old, oldStatus);
    if (read == TReadResult::rrFailed)
        return false;
    // Renaming would replace a read-only file; refuse as writing it in place would.
    const bool exists = read == TReadResult::rrRead;
    if (exists && ::access(nativePath.constData(), W_OK) != 0)
        return false;
    const QByteArray content = change(old);

    removeStaleCopies(dirPath, baseName);
    QByteArray copyPath;
    const TDescriptor copy(createLockedCopy(dirPath, baseName, copyPath));
    if (copy.Get() < 0)
        return false;
    bool ok = writeAll(copy.Get(), content);
    if (ok && exists) {
        // Ownership first: changing it clears set-id bits. Only root can give the file away; others keep theirs.
        [[maybe_unused]] const int owned = ::fchown(copy.Get(), oldStatus.st_uid, oldStatus.st_gid);
        ok = ::fchmod(copy.Get(), oldStatus.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(copy.Get()) == 0 && ::rename(copyPath.constData(), nativePath.constData()) == 0;
    if (!ok) {
        ::unlink(copyPath.constData());
        return false;
    }
    // The rename itself lives in the directory; without this a power loss could bring back the old name.
    ::fsync(dir.Get());
    return true;
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) { }

const QString& TIniFile::FileName() const
{
    return FFileName;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QByteArray bytes;
    TStat status {};
    if (readRegularFile(QFile::encodeName(FFileName), bytes, status) != TReadResult::rrRead)
        return defaultValue;
    const QList<TIniLine> lines = parseLines(bytes);
    const TIniPlace place = findPlace(lines, section.toUtf8().trimmed(), key.toUtf8().trimmed());
    if (place.KeyLine < 0)
        return defaultValue;
    return cutValue(decodeValue(lines[place.KeyLine].Value));
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const
{
    // An empty text is no number, so a missing key and an empty one both give the default.
    return parseInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray sectionName = section.toUtf8().trimmed();
    const QByteArray keyName = key.toUtf8().trimmed();
    const QByteArray text = value.toUtf8();
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value) || sectionName.contains(']')
        || keyName.contains('=') || keyName.startsWith(';') || keyName.startsWith('['))
        throw std::invalid_argument("TIniFile: the settings file cannot hold this name or value");
    const auto change = [&](const QByteArray& old) {
        return withValue(old, sectionName, keyName, text);
    };
    if (!replaceFile(FFileName, change))
        throw EQuobbleError(QStringLiteral("Unable to write to %1").arg(FileName()));
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
