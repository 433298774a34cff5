#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal dialog from inside its own event loop: polls until a modal widget is active, hands it to
// `answer` (which must close it), and gives up after `timeoutMs` so a missing dialog fails the test, not hangs it.
inline void WhenModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000)
{
    auto* poll = new QTimer;
    int waited = 0;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, waited, timeoutMs]() mutable {
        waited += 10;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        } else if (waited > timeoutMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}
