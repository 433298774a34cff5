// SPDX-License-Identifier: Unlicense
// Answers to modal dialogs, so code that blocks on one goes on: whenModal for any dialog, TMessageBoxCatcher for
// message boxes.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal dialog from inside its own event loop: polls until a modal widget is active, hands it to
// `answer` (which must close it), and gives up after `timeoutMs` so a missing dialog fails the test, not hangs it.
inline void whenModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000)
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

// While it lives, every message box that is shown is noted (its text and the window it belongs to) and closed
// with its default answer as soon as its own event loop runs, so code that shows one goes on as a user's OK would
// let it.
class TMessageBoxCatcher : public QObject
{
public:
    struct TShown
    {
        QString Text;
        QPointer<QWidget> Parent;
    };

    TMessageBoxCatcher() { qApp->installEventFilter(this); }
    ~TMessageBoxCatcher() override { qApp->removeEventFilter(this); }

    QStringList Texts() const
    {
        QStringList texts;
        for (const TShown& shown : Shown)
            texts << shown.Text;
        return texts;
    }

    QList<TShown> Shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                Shown.append({box->text(), box->parentWidget()});
                QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
