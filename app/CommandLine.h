// SPDX-License-Identifier: Unlicense
// The command line: the window, or one of the commands that talk to the window that runs.
#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Everything but the window runs without a display.
struct TCommandLine
{
    enum TKind {
        ckWindow, // start the window, or bring the one that runs to the front
        ckHelp, // print Text, exit 0
        ckVersion, // print Text, exit 0
        ckWait, // run Command while holding a wait
        ckRecord, // report a wait of RecordMs that ended just now
        ckToggle, // the window's switch
        ckStatus, // one line of the window's figures
        ckShellInit, // print the hooks for Shell
        ckError, // print Text to standard error, exit with ExitCode
    };

    TKind Kind = ckWindow;
    QString Label;
    bool Quiet = false;
    QStringList Command; // the command to run and its arguments
    qint64 RecordMs = 0;
    QString Shell;
    QString Text; // the help, the version, or what is wrong
    int ExitCode = 0;
};

// Exit statuses of "quobble wait" itself, as timeout(1) and env(1) use them; the command's own pass through.
constexpr int WaitUsageError = 125;
constexpr int WaitCannotRun = 126;
constexpr int WaitNotFound = 127;
// A mistake on the command line of the other commands.
constexpr int UsageError = 2;

// Reads the arguments (the first is the program's name). The window's own options (Qt's, such as -platform) are
// left to the window: a command line without a command word is the window's, whatever else it holds.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The shells "quobble shell-init" knows.
const QStringList& KnownShells();
