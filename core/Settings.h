// SPDX-License-Identifier: Unlicense
// TSettings: what the main window keeps between runs, read from and written to the settings file.
#pragma once

#include <QPoint>
#include <QString>

// The settings file's section that holds every setting of the program.
inline const QString SettingsSection = QStringLiteral("Settings");

// Whether the window shows an icon in the desktop's tray: "1" or "0", off unless the person turned it on.
inline const QString TrayIconKey = QStringLiteral("TrayIcon");

// The alarm limit in percent until the person picks another.
constexpr qint32 DefaultLimit = 50;

// What the main window keeps between runs in its settings file: its place, the alarm limit and the hint setting.
struct TSettings
{
    int Left = 0;
    int Top = 0;
    qint32 Limit = DefaultLimit;
    bool ShowHint = true;
};

// Reads Left, Top, Limit and ShowHint in that order from the section "Settings"; a missing or unreadable value
// gives the window's current position, DefaultLimit and true. Never fails.
TSettings ReadSettings(const QString& fileName, const QPoint& currentPosition);

// Writes Left, Top, Limit, ShowHint and the fixed line "Yes that is a great software" in that order, each through to
// the file at once, all under one lock that keeps the writes of other running copies out. The first write that fails
// throws EQuobbleError and the ones after it are not tried.
void WriteSettings(const QString& fileName, const TSettings& settings);
