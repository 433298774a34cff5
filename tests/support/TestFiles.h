// SPDX-License-Identifier: Unlicense
// What the tests of the settings file and the history file set up and look at: the files' bytes and names, and
// helpers that write, read and list them.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

inline const QString SettingsLockName = QStringLiteral("QOB.INI.lock");

// The section the program keeps its settings in, and the fixed line it writes last.
inline const QString IniSection = QStringLiteral("Settings");
inline const QString FixedKey = QStringLiteral("Yes that is a great software");
inline const QString FixedText = QStringLiteral("Developped by Orvalin");

// What a first run writes.
inline const QByteArray FreshSettingsFile = "[Settings]\n"
                                            "Left=432\n"
                                            "Top=343\n"
                                            "Limit=50\n"
                                            "ShowHint=1\n"
                                            "Yes that is a great software=Developped by Orvalin\n";

// The writes of a first run's close, in their order, made through a settings text or a settings file.
template<typename TIni> void writeFirstRun(TIni& ini)
{
    ini.WriteInteger(IniSection, QStringLiteral("Left"), 432);
    ini.WriteInteger(IniSection, QStringLiteral("Top"), 343);
    ini.WriteInteger(IniSection, QStringLiteral("Limit"), 50);
    ini.WriteBool(IniSection, QStringLiteral("ShowHint"), true);
    ini.WriteString(IniSection, FixedKey, FixedText);
}

// The first line of the history file.
inline const QByteArray HistoryHeader = "date,wasted_seconds,total_seconds,clicks\n";

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A file of the given size that holds content at its start and zeros after it, taking no room on the disk.
inline void writeSparse(const QString& path, const QByteArray& content, qint64 size)
{
    writeBytes(path, content);
    QVERIFY(QFile::resize(path, size));
}

// Everything under a directory: names, kinds, modes and content digests, to show that nothing changed.
inline QStringList treeOf(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status
        {
        };
        ::lstat(QFile::encodeName(path).constData(), &status);
        QString entry = path.mid(root.size()) + QStringLiteral(" mode %1").arg(status.st_mode, 0, 8);
        if (S_ISREG(status.st_mode))
            entry += u' ' + QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha1).toHex();
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

// Root writes through permission bits, so a read-only file or directory cannot make its writes fail.
inline bool permissionBitsApply(const QString& directory)
{
    const QString probe = directory + QStringLiteral("/probe");
    writeBytes(probe, "x");
    QFile::setPermissions(probe, QFile::ReadOwner);
    QFile file(probe);
    const bool refused = !file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.close();
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(probe);
    return refused;
}

// The files beside the settings file: temporary copies ("QOB.INI." and six letters or digits) and the lock file.
// Anything else is reported as foreign.
inline QStringList leftovers(const QString& directory)
{
    static const QRegularExpression copyName(QStringLiteral("^QOB\\.INI\\.[A-Za-z0-9]{6}$"));
    QStringList found;
    const QStringList entries = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry == QStringLiteral("QOB.INI"))
            continue;
        found.append(
            entry == SettingsLockName || copyName.match(entry).hasMatch() ? entry : QStringLiteral("foreign ") + entry);
    }
    return found;
}

inline mode_t modeOf(const QString& path)
{
    struct stat status
    {
    };
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// While it lives, the files this process writes may grow to `bytes` only, as on a full disk: a write past that fails
// (EFBIG, "File too large") rather than stopping the process with SIGXFSZ. Lift() ends the limit early; going, it
// puts back the limit and the signal's handling as they were.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes) : FHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &FBefore);
        const rlimit small {bytes, FBefore.rlim_max};
        FApplied = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~TFileSizeLimit()
    {
        Lift();
        std::signal(SIGXFSZ, FHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool Applied() const { return FApplied; }
    void Lift() { ::setrlimit(RLIMIT_FSIZE, &FBefore); }

private:
    rlimit FBefore {};
    void (*FHandler)(int);
    bool FApplied = false;
};
