// SPDX-License-Identifier: Unlicense
// Which shell command lines count as waiting: the command word of a line and the commands that never count.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a command line runs: the first word of its first command after VAR=value assignments, redirections, and the
// prefixes that run another command (sudo, doas, time, nice, nohup, env, command, exec) with their options, unquoted
// and without its folder. "sudo -u ops LANG=C /usr/bin/vim notes" gives "vim". Empty when the line runs nothing.
QString CommandWord(const QString& commandLine);

// What QUOBBLE_IGNORE holds when it is not set: editors, pagers, manuals, remote shells, terminal multiplexers,
// monitors and file followers. A long line of one of them is someone working or reading, not waiting.
const QStringList& DefaultIgnoredCommands();

// The commands a setting of QUOBBLE_IGNORE names, separated by spaces, commas or colons; the default list when the
// variable is not set at all. Set and empty, it ignores nothing.
QStringList IgnoredCommands(const std::optional<QString>& setting);

// A command line that ran long counts as waiting unless its command word is one of the ignored commands.
bool CountsAsWaiting(const QString& commandLine, const QStringList& ignored);
