#pragma once

#include <QString>

// The settings file "QOB.INI" in the per-user configuration directory of the application
// ($XDG_CONFIG_HOME/Quobble on Linux); the directory may not exist yet.
QString SettingsFilePath();
