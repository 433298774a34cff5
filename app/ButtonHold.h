// SPDX-License-Identifier: Unlicense
// TButtonHold: the counting button's presses, releases and keyboard clicks, and a hold that ends when it is taken
// away.
#pragma once

#include "platform/ShiftState.h"

#include <QObject>

class QKeyEvent;
class QMouseEvent;
class QPushButton;
class QTimer;

// Turns what happens to the counting button into its presses, releases and keyboard clicks: the mouse, and Space
// held on the focused button as a left press (Enter clicks it). A hold always ends in a release: when the button
// stops being held without one reaching it (a popup or modal window takes the input, the window is hidden,
// minimised or deactivated), that counts as the release, without a click. A key held down repeats; the repeats
// never end the hold nor click, even where the windowing system reports them as ordinary releases and presses.
class TButtonHold : public QObject
{
    Q_OBJECT

public:
    explicit TButtonHold(QPushButton* button);

    // Nothing holds the button.
    bool Idle() const { return !FMouseHeld && FKeyHeld == 0; }

    // How long a release waits for the press of an automatic repeat before it counts: the repeat's press comes at
    // once, with the release's own time stamp, while no hand releases and presses a key again that fast.
    static constexpr int RepeatWindowMs = 60;

signals:
    void Pressed(TMouseButton button, TShiftState shift);
    // Any release ends the hold, whichever button or modifiers.
    void Released();
    // A click made with the keyboard; the button's own clicked() stays the mouse's.
    void KeyClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool buttonEvent(QEvent* event);
    // Any event of the application while the button is held: does it take the hold away?
    void watchEvent(QObject* watched, QEvent* event);
    void mouseEvent(const QMouseEvent& event);
    bool keyPress(const QKeyEvent& event);
    bool keyRelease(const QKeyEvent& event);
    // A release of the held key reported as ordinary may be half of a repeat; this is its press arriving.
    bool isRepeatPress(const QKeyEvent& event) const;
    void finishKeyRelease();
    // The hold is taken away: it ends as a release would, with no click.
    void lose();
    void watchForLoss(bool on);

    QPushButton* FButton;
    QTimer* FPendingRelease;
    QObject* FLossWatch; // installed on the application while the button is held
    bool FMouseHeld = false;
    int FKeyHeld = 0; // the key holding the button, 0 for none
    quint64 FReleaseStamp = 0; // time stamp of the held key's pending release
    int FEnterDown = 0; // the Enter key held down, 0 for none: a press of it while it is down is a repeat
    int FLastReleasedKey = 0; // Enter: the last one let go, and when, to tell its repeats from a new press
    quint64 FLastReleaseStamp = 0;
    bool FWatching = false;
};
