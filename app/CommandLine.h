// SPDX-License-Identifier: Unlicense
// The command line: the window, or one of the commands of the table, each with its help, its parser and its run.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TCommand;

// What the command line asks for: a command of the table, an answer given at once (help, version, a mistake), or
// else the window. Everything but the window runs without a display.
struct TCommandLine
{
    const TCommand* Which = nullptr; // the command to run
    // An answer given at once: Text printed, on standard output with ExitCode 0, else on standard error.
    bool Answered = false;
    QString Text;
    int ExitCode = 0;

    // What the commands read from their arguments.
    QString Label;
    bool Quiet = false;
    QStringList Command; // the command to run and its arguments
    bool Record = false; // a wait of RecordMs that ended just now
    qint64 RecordMs = 0;
    QString Shell;
    QStringList Arguments; // of a command that reads its own
};

// One command of the command line: the word that names it, its lines in the program's help, the parser of the
// arguments after its word, and what runs it (returning the exit status).
struct TCommand
{
    QString Name;
    QString Help;
    TCommandLine (*Parse)(const QStringList& arguments);
    int (*Run)(const TCommandLine& line, int& argc, char** argv);
};

// The commands, in the order the help lists them.
const QList<TCommand>& Commands();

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
