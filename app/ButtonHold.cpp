// SPDX-License-Identifier: Unlicense
// TButtonHold: mouse and key events on the button turned into its hold, and a held key's repeats told from new presses.
#include "app/ButtonHold.h"

#include "platform/KeyRepeat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// A repeat's release and press carry the same time stamp; a little slack for servers that stamp them apart.
// Events made up inside the program carry no time stamp at all.
constexpr quint64 RepeatStampSlackMs = 5;

bool sameMoment(quint64 pressStamp, quint64 releaseStamp)
{
    return pressStamp != 0 && pressStamp >= releaseStamp && pressStamp - releaseStamp <= RepeatStampSlackMs;
}

// Runs a function on every event of the application while it is installed.
class TEventTap : public QObject
{
public:
    explicit TEventTap(QObject* parent, std::function<void(QObject*, QEvent*)> onEvent)
        : QObject(parent), FOnEvent(std::move(onEvent))
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        FOnEvent(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> FOnEvent;
};

bool isSpace(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Space;
}

bool isEnter(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Space held is a left press with the keyboard's modifiers, as a mouse press with those keys held would be.
TShiftState keyShiftState(const QKeyEvent& event)
{
    return ShiftStateOf(event.modifiers(), Qt::LeftButton, false);
}

} // namespace

TButtonHold::TButtonHold(QPushButton* button)
    : QObject(button)
    , FButton(button)
    , FPendingRelease(new QTimer(this))
    , FLossWatch(new TEventTap(this, [this](QObject* watched, QEvent* event) { watchEvent(watched, event); }))
{
    FPendingRelease->setSingleShot(true);
    FPendingRelease->setInterval(RepeatWindowMs);
    connect(FPendingRelease, &QTimer::timeout, this, &TButtonHold::finishKeyRelease);
    FButton->installEventFilter(this);
    // Where the windowing system can report a repeat as a press alone, no release of a held key is taken for the
    // hand's however late the press behind it would have come; the rest of this class is for where it cannot.
    static const bool pressOnlyRepeats = AskForPressOnlyKeyRepeats();
    Q_UNUSED(pressOnlyRepeats);
}

bool TButtonHold::eventFilter(QObject* watched, QEvent* event)
{
    return watched == FButton && buttonEvent(event);
}

void TButtonHold::watchEvent(QObject* watched, QEvent* event)
{
    if (Idle())
        return;
    switch (event->type()) {
        case QEvent::Show: {
            // A menu or other popup takes the mouse and the keyboard while it is open.
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && widget->windowType() == Qt::Popup)
                lose();
            break;
        }
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
        case QEvent::WindowBlocked:
            if (watched == FButton->window())
                lose();
            break;
        case QEvent::WindowStateChange:
            if (watched == FButton->window() && FButton->window()->isMinimized())
                lose();
            break;
        default:
            break;
    }
}

bool TButtonHold::buttonEvent(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            mouseEvent(*static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::KeyPress:
            return keyPress(*static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            return keyRelease(*static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut:
        case QEvent::Hide:
            // A key let go elsewhere never reaches the button.
            FEnterDown = 0;
            if (!Idle())
                lose();
            return false;
        default:
            return false;
    }
}

void TButtonHold::mouseEvent(const QMouseEvent& event)
{
    const std::optional<TMouseButton> button = MouseButtonOf(event.button());
    if (!button)
        return;
    if (event.type() == QEvent::MouseButtonRelease) {
        // Any release ends the hold, even with another button still down.
        FMouseHeld = false;
        watchForLoss(!Idle());
        emit Released();
        return;
    }
    FMouseHeld = true;
    watchForLoss(true);
    emit Pressed(*button, ShiftStateOf(event));
}

bool TButtonHold::keyPress(const QKeyEvent& event)
{
    if (isEnter(event)) {
        // A held Enter repeats as presses alone, or as releases and presses at one moment.
        const bool repeat = event.isAutoRepeat() || isRepeatPress(event) || FEnterDown == event.key();
        FEnterDown = event.key();
        if (!repeat)
            emit KeyClicked();
        return true;
    }
    if (!isSpace(event))
        return false;
    if (event.isAutoRepeat() || isRepeatPress(event)) {
        FPendingRelease->stop(); // the release before it was the repeat's, not the hand's
        return true;
    }
    if (FPendingRelease->isActive()) {
        // A new press after a real release: that release counts first.
        FPendingRelease->stop();
        finishKeyRelease();
    }
    if (FKeyHeld != 0)
        return true;
    FKeyHeld = event.key();
    FButton->setDown(true);
    watchForLoss(true);
    emit Pressed(TMouseButton::mbLeft, keyShiftState(event));
    return true;
}

bool TButtonHold::keyRelease(const QKeyEvent& event)
{
    if (isEnter(event)) {
        FEnterDown = 0;
        FLastReleasedKey = event.key();
        FLastReleaseStamp = event.timestamp();
        return true;
    }
    if (!isSpace(event))
        return false;
    if (!event.isAutoRepeat() && FKeyHeld == event.key() && !FPendingRelease->isActive()) {
        FReleaseStamp = event.timestamp();
        FPendingRelease->start();
    }
    return true;
}

bool TButtonHold::isRepeatPress(const QKeyEvent& event) const
{
    if (isEnter(event))
        return FLastReleasedKey == event.key() && sameMoment(event.timestamp(), FLastReleaseStamp);
    // Without time stamps a press so soon after the release can only be the repeat's.
    return FPendingRelease->isActive() && FKeyHeld == event.key()
        && (event.timestamp() == 0 || sameMoment(event.timestamp(), FReleaseStamp));
}

void TButtonHold::finishKeyRelease()
{
    if (FKeyHeld == 0)
        return;
    FKeyHeld = 0;
    FButton->setDown(false);
    watchForLoss(!Idle());
    emit Released();
    emit KeyClicked();
}

void TButtonHold::lose()
{
    FMouseHeld = false;
    FKeyHeld = 0;
    FPendingRelease->stop();
    watchForLoss(false);
    // No click may follow: the button forgets it was down, so a late release over it clicks nothing.
    FButton->setDown(false);
    emit Released();
}

void TButtonHold::watchForLoss(bool on)
{
    // Only while the button is held: an application-wide filter sees every event, and the idle program should
    // not pay for that.
    if (on == FWatching)
        return;
    FWatching = on;
    if (on)
        qApp->installEventFilter(FLossWatch);
    else
        qApp->removeEventFilter(FLossWatch);
}
