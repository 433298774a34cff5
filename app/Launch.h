// SPDX-License-Identifier: GPL-3.0-or-later
// LaunchQuobble: how the installed program starts, loading the window only when it is asked for.
#pragma once

// The program as installed: reads the command line and runs a command without loading Qt's GUI, or loads the window
// from its module (where an install puts it, or beside the program in a build folder) and runs it. Returns the
// process's exit status.
int LaunchQuobble(int& argc, char** argv);
