// SPDX-License-Identifier: Unlicense
// EQuobbleError, the exception the program raises itself.
#pragma once

#include <QString>
#include <stdexcept>

// The one exception type the program raises itself; it carries the text the error display shows.
class EQuobbleError : public std::runtime_error
{
public:
    explicit EQuobbleError(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) { }

    const QString& Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};
