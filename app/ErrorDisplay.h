// SPDX-License-Identifier: Unlicense
// The program's default error display, and Guarded, which keeps exceptions out of Qt's event loop.
#pragma once

#include <QString>
#include <exception>

class QWidget;

// The program's one default error display: an error raised inside an event handler is shown here and the program
// keeps running. Handlers that can fail run their work through Guarded() so no exception crosses Qt's event loop.

// The window a message belongs to when none of the program's windows is active: the main window, so the box is
// stacked above it.
void SetErrorOwner(QWidget* window);

void ShowErrorMessage(const QString& message);
void ShowException(const std::exception& error);

// Runs work; an exception is shown and false returned.
template<typename Work> bool Guarded(Work&& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Unknown error"));
    }
    return false;
}
