// SPDX-License-Identifier: Unlicense
// The shell hooks "quobble shell-init" prints, and a word quoted for each shell.
#pragma once

#include <QByteArray>
#include <QString>

// The hooks for shell ("bash", "zsh" or "fish") that report long command lines through the program at programPath;
// empty for a shell they are not written for.
QByteArray ShellHooks(const QString& shell, const QString& programPath);

// text as one word of the shell's language, taken as it is: nothing in it expands or ends the word.
QString ShellQuoted(const QString& shell, QString text);
