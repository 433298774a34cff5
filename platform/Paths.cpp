// SPDX-License-Identifier: Unlicense
// The XDG rules for the settings file and the data folder, the password database's home folder as the last resort.
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

const QString ProgramFolder = QStringLiteral("Quobble");

QString absoluteOrEmpty(const QString& path)
{
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

QString passwordDatabaseHome()
{
    passwd entry {};
    passwd* found = nullptr;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr)
        return QString();
    return absoluteOrEmpty(QFile::decodeName(found->pw_dir));
}

// Without any home folder at all (no HOME, no password entry) the files go below the root folder, where a write
// then fails with the full path in its message rather than land in whatever folder the program started from.
QString homeFolder()
{
    QString home = absoluteOrEmpty(QFile::decodeName(qgetenv("HOME")));
    if (home.isEmpty())
        home = passwordDatabaseHome();
    return home.isEmpty() ? QDir::rootPath() : home;
}

QString baseFolder(const char* variable, const QString& belowHome)
{
    const QString value = absoluteOrEmpty(QFile::decodeName(qgetenv(variable)));
    return value.isEmpty() ? QDir(homeFolder()).filePath(belowHome) : value;
}

} // namespace

QString SettingsFilePath()
{
    return QDir(baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"))).filePath(ProgramFolder)
        + QStringLiteral("/QOB.INI");
}

QString DataFolderPath()
{
    return QDir(baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"))).filePath(ProgramFolder);
}
