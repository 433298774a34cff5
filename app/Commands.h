// SPDX-License-Identifier: Unlicense
// The commands that talk to the running window over the session bus, and what they print.
#pragma once

#include "app/CommandLine.h"

#include <QString>
#include <QStringList>

// Runs a command of the command line other than the window, without a display. Returns the exit status.
int RunCommand(const TCommandLine& command, int& argc, char** argv);

// The window's figures as "quobble status" prints them, one line for scripts and panels:
// "wasted 00h 12m 05s, total 02h 00m 00s, 10%, waiting: make -j4; sleep 30" or "..., 10%, not waiting".
QString
StatusLine(quint32 wastedSeconds, quint32 totalSeconds, quint32 percent, bool waiting, const QStringList& labels);
