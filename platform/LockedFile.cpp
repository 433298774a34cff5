// SPDX-License-Identifier: Unlicense
// TLockedFile: the lock, the whole read, the atomic replacement and the copies a killed writer left.
#include "platform/LockedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The file a symbolic link chain ends at, as QSaveFile resolves it, also when that file does not exist yet.
QString resolvedTarget(const QString& fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.absoluteFilePath();
}

// QSaveFile writes into an unnamed file and names it "<file>.XXXXXX" (six random letters or digits) just before
// renaming it; where the file system has no unnamed files, that name holds the copy all along. While the lock is held
// no writer is filling one, so any such copy is left over from a writer that was killed. A name of six lower-case
// letters is left alone: it is more likely a copy kept by hand ("QOB.INI.backup") than one of the few random names
// that look like it.
void removeLeftoverCopies(const QString& target)
{
    const QFileInfo info(target);
    const QRegularExpression copyName(QRegularExpression::anchoredPattern(QRegularExpression::escape(info.fileName())
                                                                          + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QRegularExpression word(QStringLiteral("\\.[a-z]{6}$"));
    const QDir folder = info.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (copyName.match(name).hasMatch() && !word.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

// Why a file cannot be made at path, in the system's words: QLockFile tells only "permission" (for a read-only file
// system as well) or "unknown", so the call it failed on is made again. Empty where that call now succeeds, or finds
// the file there; a file it made is removed at once.
QString creationFailure(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(name.constData());
        return QString();
    }
    return errno == EEXIST ? QString() : QString::fromLocal8Bit(std::strerror(errno));
}

// A large buffer's pages, asked for in one call: the read would otherwise take a page fault for each 4 KiB it fills,
// which on a virtual machine costs more than the copy itself. Where the kernel cannot, the faults happen as before.
void prefault(QByteArray& bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr qsizetype Worth = 1024 * 1024;
    const qsizetype page = ::sysconf(_SC_PAGESIZE);
    if (bytes.size() < Worth || page <= 0)
        return;
    const auto begin = (reinterpret_cast<quintptr>(bytes.data()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<quintptr>(bytes.data()) + bytes.size()) / page * page;
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(bytes);
#endif
}

} // namespace

QString SaveWhole(const QString& fileName, QByteArrayView bytes)
{
    QSaveFile file(fileName);
    // Unbuffered, so a failing write (a full disk) fails here: Qt 6.4's commit() does not notice a buffered write
    // that fails as it flushes, and would rename the short copy over the file. Without commit() the copy is discarded.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // A write the disk cuts short reports no error: the next one, with nothing written, says why.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 count = file.write(bytes.data() + done, bytes.size() - done);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        done += count;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

TLockedFile::TLockedFile(const QString& fileName) : FFileName(fileName) { }

TLockedFile::~TLockedFile()
{
    if (FReplaced) {
        const int folder
            = ::open(QFile::encodeName(QFileInfo(FTarget).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
}

bool TLockedFile::fail(const QString& reason) const
{
    FError = reason;
    return false;
}

bool TLockedFile::Lock(std::chrono::milliseconds wait)
{
    FBusy = false;
    if (IsLocked())
        return true;
    FTarget = resolvedTarget(FFileName);
    if (QFileInfo(FTarget).fileName().isEmpty())
        return fail(QStringLiteral("not a file name"));
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(FTarget).path()).toStdString(), error);
    if (error)
        return fail(QString::fromLocal8Bit(error.message()));
    FLock = std::make_unique<QLockFile>(FTarget + QStringLiteral(".lock"));
    if (!FLock->tryLock(wait)) {
        switch (FLock->error()) {
            case QLockFile::LockFailedError:
                FBusy = true;
                return fail(QStringLiteral("another running copy held its lock %1 for more than %2 s")
                                .arg(FLock->fileName())
                                .arg(double(wait.count()) / 1000));
            default: {
                QString why = creationFailure(FLock->fileName());
                if (why.isEmpty() && FLock->error() == QLockFile::PermissionError)
                    why = QStringLiteral("Permission denied");
                if (why.isEmpty())
                    return fail(QStringLiteral("its lock file %1 cannot be made").arg(FLock->fileName()));
                return fail(QStringLiteral("%1 (its lock file %2 cannot be made)").arg(why, FLock->fileName()));
            }
        }
    }
    removeLeftoverCopies(FTarget);
    return true;
}

bool TLockedFile::IsLocked() const
{
    return FLock && FLock->isLocked();
}

std::optional<QByteArray> TLockedFile::ReadWhole() const
{
    const int fd = ::open(QFile::encodeName(FFileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return QByteArray();
        fail(QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        fail(QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    if (status.st_size > MaxSize) {
        fail(QStringLiteral("larger than %1 MiB").arg(MaxSize / (1024 * 1024)));
        return std::nullopt;
    }
    QByteArray bytes;
    try {
        // One byte more than the size, so a file that grows meanwhile is read to its end too.
        bytes.resize(static_cast<qsizetype>(status.st_size) + 1);
        prefault(bytes);
        qsizetype filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (filled > MaxSize) {
                    fail(QStringLiteral("larger than %1 MiB").arg(MaxSize / (1024 * 1024)));
                    return std::nullopt;
                }
                bytes.resize(qMin(bytes.size() * 2, MaxSize + 1));
            }
            const ssize_t count = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
            if (count == 0)
                break;
            if (count < 0 && errno != EINTR) {
                fail(QString::fromLocal8Bit(std::strerror(errno)));
                return std::nullopt;
            }
            if (count > 0)
                filled += count;
        }
        bytes.truncate(filled);
    } catch (const std::bad_alloc&) {
        fail(QStringLiteral("not enough memory to read it"));
        return std::nullopt;
    }
    return bytes;
}

bool TLockedFile::ReplaceWhole(QByteArrayView bytes)
{
    if (!IsLocked())
        return fail(QStringLiteral("not locked"));
    // QSaveFile would put a regular file in the place of a FIFO or a device.
    const QFileInfo existing(FTarget);
    if (existing.exists() && !existing.isFile())
        return fail(QStringLiteral("not a regular file"));
    if (const QString failure = SaveWhole(FFileName, bytes); !failure.isEmpty())
        return fail(failure);
    FReplaced = true;
    return true;
}
