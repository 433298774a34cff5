// SPDX-License-Identifier: Unlicense
// TLockedFile: a small file that running copies of the program replace whole, one writer at a time; SaveWhole, the
// atomic replacement alone.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QLockFile;

// Puts bytes in a file's place through a flushed temporary copy (QSaveFile), so the old file stays whole until the new
// one is complete; every write and the final rename are checked. An empty text on success, else why it failed in the
// system's words ("No space left on device"); the file is then as it was.
QString SaveWhole(const QString& fileName, QByteArrayView bytes);

// A small file that running copies of the program replace whole, one writer at a time: a lock file beside it
// (QLockFile's) admits one writer, and each new content takes the file's place by an atomic rename, so a reader, and a
// writer killed at any moment, find either the old or the new file, never a mix.
//
// A writer takes the lock with Lock(), reads with ReadWhole(), and replaces with ReplaceWhole() as often as it needs;
// the lock is released when the object goes. Reading alone needs no lock.
class TLockedFile
{
public:
    // A larger file is not read into memory: it reads as unreadable and is never replaced.
    static constexpr qsizetype MaxSize = 256 * 1024 * 1024;
    // About a second: long enough for another copy of the program to finish its writes, short enough that a holder
    // which never lets go (a stopped process) does not freeze the window that waits.
    static constexpr std::chrono::milliseconds DefaultWait {1000};

    explicit TLockedFile(const QString& fileName);
    // Releases the lock; after a replacement the folder is synced once, so the new name survives a power loss.
    ~TLockedFile();
    TLockedFile(const TLockedFile&) = delete;
    TLockedFile& operator=(const TLockedFile&) = delete;

    const QString& FileName() const { return FFileName; }

    // Creates the file's folder and takes the lock, waiting at most `wait` for the writer that holds it; the lock of
    // a process that died is taken over. Temporary copies a killed writer left beside the file are removed once the
    // lock is held. False when the lock cannot be had; true at once when it is already held.
    bool Lock(std::chrono::milliseconds wait = DefaultWait);
    bool IsLocked() const;
    // The last Lock() found the lock held by another writer all the while it waited (as opposed to failing).
    bool Busy() const { return FBusy; }

    // The whole content, empty for a missing file; nothing when it cannot be read: not a regular file, not
    // permitted, larger than MaxSize or than the memory at hand. A FIFO in the file's place does not block.
    std::optional<QByteArray> ReadWhole() const;

    // Puts bytes in the file's place through a flushed temporary copy, keeping the file's permissions and writing
    // through a symbolic link to its target. Only while the lock is held, and only over a regular file or none.
    // False when anything fails; the file is then as it was.
    bool ReplaceWhole(QByteArrayView bytes);

    // Why the last call that gave false or nothing failed, in the system's words where it has them ("Permission
    // denied", "No space left on device").
    const QString& ErrorString() const { return FError; }

private:
    bool fail(const QString& reason) const;

    QString FFileName;
    QString FTarget; // the file behind any symbolic links, where the lock and the temporary copies go
    std::unique_ptr<QLockFile> FLock;
    bool FReplaced = false;
    bool FBusy = false;
    mutable QString FError;
};
