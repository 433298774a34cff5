// SPDX-License-Identifier: Unlicense
// ShellOpen: asks the desktop to open an address, with a shell-style result.
#pragma once

#include <QString>

// Shell-style results of ShellOpen: above 32 means the desktop took the address, 32 or less that it did not.
constexpr int ShellOpenSucceeded = 42;
constexpr int ShellOpenNotFound = 2; // the address is not a usable URL
constexpr int ShellOpenNoAssociation = 31; // the desktop has nothing that opens it

// Asks the desktop to open address (a URL such as "mailto:someone@example.org?subject=About Quobble", or a path
// of a local file) with the program registered for it. Never goes through a shell command line, and opens an
// address of any length whole. Returns one of the results above.
int ShellOpen(const QString& address);

// What a person is told when the desktop could not open address: "Unable to open <address>: <why>", for a result
// of ShellOpen of 32 or less.
QString ShellOpenFailure(const QString& address, int result);
