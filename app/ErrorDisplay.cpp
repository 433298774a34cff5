// SPDX-License-Identifier: Unlicense
// The default error display: a message box owned by the window in front; Guarded around the handlers that can fail.
#include "app/ErrorDisplay.h"

#include "core/Errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

QPointer<QWidget> ErrorOwner;

// The box belongs to the window in front, or else to the main window: a box without an owner would be stacked
// below the always-on-top main window, which would cover it while it takes all input.
QWidget* ownerOfMessage()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return ErrorOwner && ErrorOwner->isVisible() ? ErrorOwner.data() : nullptr;
}

} // namespace

void SetErrorOwner(QWidget* window)
{
    ErrorOwner = window;
}

void ShowErrorMessage(const QString& message)
{
    QMessageBox::critical(ownerOfMessage(), QApplication::applicationName(), message);
}

void ShowException(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const EQuobbleError*>(&error))
        ShowErrorMessage(own->Message());
    else
        ShowErrorMessage(QString::fromLocal8Bit(error.what()));
}
