// SPDX-License-Identifier: Unlicense
// Causes: the short name each wasted second is kept under (a command word, the button, the switch, a program's label),
// never the arguments of a command line.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The longest a cause is, in UTF-16 units.
constexpr qsizetype MaxCauseLength = 64;

// The causes of the window's own ways of waiting.
inline const QString ButtonCause = QStringLiteral("button");
inline const QString SwitchCause = QStringLiteral("switch");
// What a wait that names nothing is kept under.
inline const QString UnnamedCause = QStringLiteral("unnamed");
// The causes of a day beyond the most it keeps, summed.
inline const QString OtherCause = QStringLiteral("other");

// A name made fit to keep as a cause: control and format characters and line breaks as spaces, runs of blanks as one,
// no blanks at either end, at most MaxCauseLength UTF-16 units (a character outside the basic plane whole or not at
// all). Characters a spreadsheet takes as the start of a formula (= + - @) are dropped from the front, so no cell of
// the files ever starts as one. UnnamedCause when nothing is left.
QString CleanCause(const QString& name);

// The cause of a command line: its command word (CommandWord, the rule the ignore list uses) without its folder;
// the arguments are never part of it. UnnamedCause for a line that runs nothing.
QString CauseOfCommand(const QString& commandLine);

// The words of a command to run as one shell line that reads as the same words: those that need it in single quotes.
QString ShellLine(const QStringList& words);

// The cause "quobble wait" gives its wait: the text of --label when one is given, else what QUOBBLE_CAUSE says (for
// wrappers such as editors and build tools that run commands for the person), else the command line's command word.
QString WaitCause(const QString& label, const std::optional<QString>& causeSetting, const QString& commandLine);
