// SPDX-License-Identifier: Unlicense
// What the commands write, and where the program itself is.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

// Writes text in the locale's encoding, at once.
void Print(FILE* stream, const QString& text);
// Says "quobble COMMAND: PROBLEM" on standard error. Returns 1, the status of a command that failed.
int Failed(const QString& command, const QString& problem);
// The program's own file as the kernel knows it (where it was, if it has been replaced since it started); empty when
// it cannot be told.
QByteArray OwnProgramPath();
