// SPDX-License-Identifier: Unlicense
// What the kernel says of another process: whether it runs, is stopped, and when it started.
#pragma once

#include <QtGlobal>

// One process as /proc shows it now.
struct TProcessState
{
    bool Exists = false; // a process has the id and has not ended (one that ended and is not reaped yet has)
    bool Stopped = false; // stopped: by Ctrl+Z, SIGSTOP or a terminal's stop of a background job, or by a tracer
    quint64 StartTime = 0; // clock ticks after the machine started: a later process that takes the id started later
};

// Reads /proc/PID/stat; a process that is not there, or cannot be read, does not exist.
TProcessState ReadProcessState(qint64 pid);

// A descriptor of /proc/PID/stat to read the process's state through again and again, at a third of the cost of
// opening it each time. It stays with the process it was opened on: once that has ended, the process read through it
// does not exist, whichever takes its id. -1 when it cannot be opened.
int OpenProcessState(qint64 pid);
TProcessState ReadProcessStateAt(int statFd);

// The process a thread belongs to, its thread group: the id itself for a process, another for any other thread of it;
// 0 when no thread has the id.
qint64 ProcessOfThread(qint64 id);
