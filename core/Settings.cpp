// SPDX-License-Identifier: Unlicense
// What a start reads from the settings file and what a close writes, in their order.
#include "core/Settings.h"

#include "core/IniFile.h"

namespace {

const QString SettingsSection = QStringLiteral("Settings");

} // namespace

TSettings ReadSettings(const QString& fileName, const QPoint& currentPosition)
{
    const TIniFile ini(fileName);
    TSettings settings;
    settings.Left = ini.ReadInteger(SettingsSection, QStringLiteral("Left"), currentPosition.x());
    settings.Top = ini.ReadInteger(SettingsSection, QStringLiteral("Top"), currentPosition.y());
    settings.Limit = ini.ReadInteger(SettingsSection, QStringLiteral("Limit"), DefaultLimit);
    settings.ShowHint = ini.ReadBool(SettingsSection, QStringLiteral("ShowHint"), true);
    return settings;
}

void WriteSettings(const QString& fileName, const TSettings& settings)
{
    TIniFile ini(fileName);
    ini.WriteInteger(SettingsSection, QStringLiteral("Left"), settings.Left);
    ini.WriteInteger(SettingsSection, QStringLiteral("Top"), settings.Top);
    ini.WriteInteger(SettingsSection, QStringLiteral("Limit"), settings.Limit);
    ini.WriteBool(SettingsSection, QStringLiteral("ShowHint"), settings.ShowHint);
    ini.WriteString(SettingsSection, QStringLiteral("Yes that is a great software"),
                    QStringLiteral("Developped by Orvalin"));
}
