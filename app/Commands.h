// SPDX-License-Identifier: Unlicense
// The commands' runs: the wait around a command or a wait recorded, the switch, the shell hooks; the status line.
#pragma once

#include "app/CommandLine.h"

#include <QString>
#include <QStringList>

// Each runs its command as read, without a display, and returns the exit status.
int RunWaitCommand(const TCommandLine& line, int& argc, char** argv);
int RunToggle(const TCommandLine& line, int& argc, char** argv);
int RunShellInit(const TCommandLine& line, int& argc, char** argv);

// The window's figures as "quobble status" prints them, one line for scripts and panels:
// "wasted 00h 12m 05s, total 02h 00m 00s, 10%, waiting: make -j4; sleep 30" or "..., 10%, not waiting".
QString
StatusLine(quint32 wastedSeconds, quint32 totalSeconds, quint32 percent, bool waiting, const QStringList& labels);
