// SPDX-License-Identifier: Unlicense
// Where the settings file and the data folder live, by the XDG rules.
#pragma once

#include <QString>

// Where the program keeps its files, by the XDG base directory rules: a variable that does not hold an absolute
// path is ignored, and the home folder is $HOME when that is an absolute path, else the user's entry in the
// password database. No folder is created here.

// The settings file: $XDG_CONFIG_HOME/Quobble/QOB.INI, by default ~/.config/Quobble/QOB.INI.
QString SettingsFilePath();

// The program's data folder: $XDG_DATA_HOME/Quobble, by default ~/.local/share/Quobble.
QString DataFolderPath();
