// SPDX-License-Identifier: Unlicense
// "quobble status" for panels: the window's figures as a short text or waybar's JSON, once or on every change.
#pragma once

#include <QString>
#include <QStringList>

// The command's line in the program's help.
extern const QString StatusCommandHelpLine;
// Its own help.
extern const QString StatusCommandHelp;

// Prints the window's figures in the form --format names (long, the default: the line "quobble status" prints;
// short: "12m 10%"; json: waybar's custom module's object), once, or with --follow once at once and again on each
// change the window signals, waiting for a window that is not there yet and through its restarts. The arguments are
// those after the command's name. Returns the exit status.
int RunStatus(const QStringList& arguments);
