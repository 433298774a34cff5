// SPDX-License-Identifier: Unlicense
// A Qt mouse event's modifiers and buttons as a TShiftState.
#include "platform/ShiftState.h"

#include <QMouseEvent>

// Folds Qt's modifiers, held buttons and a double-click flag into a one-byte set, and maps a
// single Qt button to the program's own. The event overload only unpacks the event and calls this
// one. Each test adds its own bit, so Shift with the left button in a double-click gives 1 + 8 +
// 64 = 73.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick)
{
    TShiftState state = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        state |= ssShift;
    if (modifiers.testFlag(Qt::AltModifier))
        state |= ssAlt;
    if (modifiers.testFlag(Qt::ControlModifier))
        state |= ssCtrl;
    if (buttons.testFlag(Qt::LeftButton))
        state |= ssLeft;
    if (buttons.testFlag(Qt::RightButton))
        state |= ssRight;
    if (buttons.testFlag(Qt::MiddleButton))
        state |= ssMiddle;
    if (doubleClick)
        state |= ssDouble;
    return state;
}

TShiftState ShiftStateOf(const QMouseEvent& event)
{
    // On a release, buttons() no longer holds the button that went up, so its flag is missing
    // here.
    return ShiftStateOf(event.modifiers(), event.buttons(), event.type() == QEvent::MouseButtonDblClick);
}

std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
        case Qt::LeftButton:
            return TMouseButton::mbLeft;
        case Qt::RightButton:
            return TMouseButton::mbRight;
        case Qt::MiddleButton:
            return TMouseButton::mbMiddle;
        default:
            return std::nullopt;
    }
}
