#include "app/ErrorDisplay.h"

#include "platform/Errors.h"

#include <QApplication>
#include <QMessageBox>

namespace {

TErrorDisplay& currentDisplay()
{
    static TErrorDisplay display;
    return display;
}

} // namespace

void ShowErrorMessage(const QString& message)
{
    if (const TErrorDisplay& display = currentDisplay()) {
        display(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
}

void ShowException(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const EQuobbleError*>(&error))
        ShowErrorMessage(own->Message());
    else
        ShowErrorMessage(QString::fromLocal8Bit(error.what()));
}

TErrorDisplay SetErrorDisplay(TErrorDisplay display)
{
    std::swap(display, currentDisplay());
    return display;
}
