// SPDX-License-Identifier: Unlicense
// TUserFolders: a fresh temporary folder that stands in for the user's configuration and data folders.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <optional>

// While it lives, the settings file and the history go into a fresh temporary folder, never into the real home:
// XDG_CONFIG_HOME names the folder, XDG_DATA_HOME its subfolder "data" (made by the first write, as the program makes
// it). A program started meanwhile inherits both. The two variables are put back as they were when it goes, so
// nothing later writes into a folder that is gone.
class TUserFolders
{
public:
    TUserFolders()
    {
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (qEnvironmentVariableIsSet(Names[i]))
                FSaved[i] = qgetenv(Names[i]);
        }
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.filePath(QStringLiteral("data"))));
    }
    ~TUserFolders()
    {
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (FSaved[i])
                qputenv(Names[i], *FSaved[i]);
            else
                qunsetenv(Names[i]);
        }
    }
    TUserFolders(const TUserFolders&) = delete;
    TUserFolders& operator=(const TUserFolders&) = delete;

    bool IsValid() const { return FDir.isValid(); }
    QString Path() const { return FDir.path(); }
    QString IniPath() const { return FDir.filePath(QStringLiteral("Quobble/QOB.INI")); }
    QString HistoryPath() const { return FDir.filePath(QStringLiteral("data/Quobble/history.csv")); }

private:
    static constexpr std::array<const char*, 2> Names {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};

    QTemporaryDir FDir;
    std::array<std::optional<QByteArray>, 2> FSaved;
};
