// SPDX-License-Identifier: Unlicense
// LaunchQuobble: how the installed program starts, loading the window only when it is asked for; RunCommandLine, the
// dispatch it shares with the window's own start.
#pragma once

#include <functional>

// Reads the command line and runs a command without a display, or hands the window's command line to runWindow.
// Returns the process's exit status.
// A plain start where a window of this session runs already: asks it over the session bus to come to the front,
// without building anything of a window of its own. False when no window answered: the start goes on.
bool ActivateRunningWindow(int& argc, char** argv);

int RunCommandLine(int& argc, char** argv, const std::function<int(int& argc, char** argv)>& runWindow);

// The program as installed: reads the command line and runs a command without loading Qt's GUI, or loads the window
// from its module (where an install puts it, or beside the program in a build folder) and runs it. Returns the
// process's exit status.
int LaunchQuobble(int& argc, char** argv);
