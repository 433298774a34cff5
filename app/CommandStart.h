// SPDX-License-Identifier: Unlicense
// StartCommand: a command started as the shell would have started it, with what this process was given; and this
// process ended as the command ended.
#pragma once

#include <csignal>
#include <functional>
#include <sys/types.h>
#include <vector>

// What this process was started with, which the command gets as it is.
struct TInheritance
{
    std::vector<int> Descriptors; // ascending, above standard error
    sigset_t Mask {};
    sigset_t Ignored {}; // the signals that were ignored
};

// What this process was started with: its descriptors above standard error, its signal mask and its ignored signals.
TInheritance NoteInheritance();

// Starts the command (arguments as for execvp) with what it inherits, and no descriptor of this process's own.
// takeSignals runs while every signal is blocked, just before the command starts: this process's own handling is
// set then. Returns 0 with the child's id, or why the command could not start.
int StartCommand(const TInheritance& inherited,
                 char* const* arguments,
                 pid_t& child,
                 const std::function<void()>& takeSignals);

// Ends this process by the signal that ended its command, with the default handling and no core dump.
void EndLikeTheCommand(int signalNumber);
