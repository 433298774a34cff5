#include "app/ErrorDisplay.h"

#include "app/Main.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The box belongs to the window in front, or else to the main window: a box without an owner would be stacked
// below the always-on-top main window, which would cover it while it takes all input.
QWidget* ownerOfMessage()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    const auto main = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && qobject_cast<const TFormMain*>(window) != nullptr;
    });
    return main == windows.end() ? nullptr : *main;
}

} // namespace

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
