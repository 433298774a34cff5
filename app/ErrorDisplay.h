#pragma once

#include <QString>
#include <exception>
#include <functional>

// The program's one default error display: an error raised inside an event handler is shown here and the program
// keeps running. Handlers run their work through Guarded() so no exception ever crosses Qt's event loop.

using TErrorDisplay = std::function<void(const QString& message)>;

void ShowErrorMessage(const QString& message);
void ShowException(const std::exception& error);

// Replaces the message box (tests capture the text instead); returns the display that was in place.
TErrorDisplay SetErrorDisplay(TErrorDisplay display);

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
