// SPDX-License-Identifier: Unlicense
// ShellOpen: asks the desktop to open an address, and says with a shell-style result whether it could.
#pragma once

#include <QString>
#include <functional>

class QObject;

// Shell-style results of ShellOpen: above 32 means the desktop took the address, 32 or less that it did not.
constexpr int ShellOpenSucceeded = 42;
constexpr int ShellOpenNotFound = 2; // the address is not a usable URL
constexpr int ShellOpenFailed = 29; // the program that opens addresses ran and reported a failure
constexpr int ShellOpenNoAssociation = 31; // the desktop has nothing that opens it

// How long an opener that is still running is waited for: xdg-open runs for as long as a browser it started in the
// foreground, so one that has not failed by then has started what opens the address.
constexpr int OpenerPatienceMs = 1000;

// From now on addresses are opened by running program (a name looked up on PATH, as "xdg-open", or a path) with the
// address as its one argument, never through a shell; its exit status and the last line it writes to its error output
// are the answer, and nothing it or the programs it starts write there reaches the terminal. An empty program, as at
// the start, hands addresses to QDesktopServices, whose URL handlers the tests use as the desktop's stand-in (on X11
// it starts xdg-open and reports success whatever becomes of it).
void UseOpener(const QString& program);

// Asks the desktop to open address (a URL such as "mailto:someone@example.org?subject=About Quobble", or a path of a
// local file) with the program registered for it; an address of any length is passed whole. done(result) receives one
// of the results above once the desktop has answered: through QDesktopServices at once, inside this call; through an
// opener when it ends, or after OpenerPatienceMs while it still runs, from the event loop, which goes on meanwhile.
// Not called at all when context is gone by then.
void ShellOpen(const QString& address, QObject* context, std::function<void(int result)> done);

// What a person is told when the desktop could not open address: "Unable to open <address>: <why>", for a result of
// ShellOpen of 32 or less. For ShellOpenFailed, why is what the opener said of the failure just reported.
QString ShellOpenFailure(const QString& address, int result);
