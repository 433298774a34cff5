// SPDX-License-Identifier: Unlicense
// RunReport: "quobble report", the wasted time of a period and its causes, read from the files without a window.
#pragma once

#include <QString>
#include <QStringList>

// The line the program's help gives the command.
extern const QString ReportSummary;
// What "quobble report --help" prints.
extern const QString ReportHelp;

// Reads the history and causes files under the lock the window's saves take, and prints the report of the period the
// arguments (those after "report") ask for. Returns 0; 1 when there is no record yet or it cannot be read; 125 on a
// wrong option (as quobble wait's own mistakes).
int RunReport(const QStringList& arguments);
