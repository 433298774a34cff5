// SPDX-License-Identifier: Unlicense
// RunWait: "quobble wait COMMAND", the command run in the terminal as it is while the window counts it as waiting.
#pragma once

#include "app/CommandLine.h"

// Runs the command of a "quobble wait" command line as the shell would have run it (in this process group, with the
// descriptors and the signal handling this process was started with) and holds a wait in the session's window while
// it runs, not while it is stopped. A window that starts or starts again meanwhile takes the wait from then on;
// without one the command runs all the same. Returns the command's exit status, or quobble wait's own
// (WaitNotFound, WaitCannotRun, WaitUsageError); a command ended by a signal ends this process with that signal.
// Call it before the program opens a descriptor or handles a signal: what it finds then is what the command gets.
int RunWait(const TCommandLine& command, int& argc, char** argv);
