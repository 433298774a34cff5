// SPDX-License-Identifier: GPL-3.0-or-later
// RunQuobble: the program from its start to its exit status, with a hook that lets the benchmarks watch the start.
#pragma once

#include <functional>

class QWidget;

// Called at each step of the start with the step's name ("app": the application object exists, "form": the main
// window and the hidden help dialog exist, "show": the main window was asked to show) and the main window once it
// exists. Lets a benchmark watch the real start without a copy of it.
using TStartupStep = std::function<void(const char* step, QWidget* mainWindow)>;

// The program: application object and title, the main window, the hidden help dialog, the message loop. Returns
// the process's exit status.
int RunQuobble(int& argc, char** argv, const TStartupStep& step = {});
