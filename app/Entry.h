// SPDX-License-Identifier: Unlicense
// RunQuobble: the program's start, for the window and for every command.
#pragma once

#include <functional>

class QWidget;

// Called at each step of the window's start with the step's name ("app": the application object exists, "form": the
// main window and the hidden help dialog exist, "show": the main window was asked to show) and the main window once
// it exists. Lets a benchmark watch the real start without a copy of it.
using TStartupStep = std::function<void(const char* step, QWidget* mainWindow)>;

// The program: reads the command line; runs a command without a display, or starts the window (application object
// and title, the main window and its service on the session bus, the hidden help dialog, the message loop). A
// second window in a session brings the first to the front instead. Returns the process's exit status.
int RunQuobble(int& argc, char** argv, const TStartupStep& step = {});

// The window's start alone, for a command line already read as the window's.
int RunWindow(int& argc, char** argv, const TStartupStep& step = {});
