// SPDX-License-Identifier: Unlicense
// What a start reads from the settings file and what a close writes, in their order.
#include "core/Settings.h"

#include "core/IniFile.h"

namespace {

// The keys, as the file names them.
const QString LeftKey = QStringLiteral("Left");
const QString TopKey = QStringLiteral("Top");
const QString LimitKey = QStringLiteral("Limit");
const QString ShowHintKey = QStringLiteral("ShowHint");

} // namespace

TSettings ReadSettings(const QString& fileName, const QPoint& currentPosition)
{
    const TIniFile ini(fileName);
    TSettings settings;
    settings.Left = ini.ReadInteger(SettingsSection, LeftKey, currentPosition.x());
    settings.Top = ini.ReadInteger(SettingsSection, TopKey, currentPosition.y());
    settings.Limit = ini.ReadInteger(SettingsSection, LimitKey, DefaultLimit);
    settings.ShowHint = ini.ReadBool(SettingsSection, ShowHintKey, true);
    return settings;
}

void WriteSettings(const QString& fileName, const TSettings& settings)
{
    TIniFile ini(fileName);
    ini.WriteInteger(SettingsSection, LeftKey, settings.Left);
    ini.WriteInteger(SettingsSection, TopKey, settings.Top);
    ini.WriteInteger(SettingsSection, LimitKey, settings.Limit);
    ini.WriteBool(SettingsSection, ShowHintKey, settings.ShowHint);
    ini.WriteString(SettingsSection, QStringLiteral("Yes that is a great software"),
                    QStringLiteral("Developped by Orvalin"));
}
