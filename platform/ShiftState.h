// SPDX-License-Identifier: Unlicense
// TShiftState: the one-byte set of modifier keys and mouse buttons that goes with a mouse event.
#pragma once

#include <QtCore/qnamespace.h>
#include <optional>

class QMouseEvent;

// The one-byte set of modifier keys and mouse buttons that goes with every mouse event the counting code sees.
using TShiftState = quint8;

enum TShiftFlag : TShiftState {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};

enum class TMouseButton : quint8 { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick);

// For a press the pressed button is part of the set (Qt's buttons() already holds it); a double-click's second
// press carries ssDouble.
TShiftState ShiftStateOf(const QMouseEvent& event);

// Only the three buttons the program knows; the extra buttons of some mice have no value.
std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button);
