// SPDX-License-Identifier: Unlicense
// Holding the counting button with the keyboard, and a hold taken away before its release: the counting must never
// stick, and a repeat of a held key is no click.
#include "app/ButtonHold.h"
#include "app/Main.h"
#include "support/MainWindowFixture.h"
#include "support/ModalHelper.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

class tst_ButtonHold : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void heldKeyRepeats_data();
    void heldKeyRepeats();
    void enterRepeats();
    void holdTakenAway_data();
    void holdTakenAway();
    void keyboardOpensTheMenu_data();
    void keyboardOpensTheMenu();
};

namespace {

void sendKey(QWidget* to,
             QEvent::Type type,
             int key,
             Qt::KeyboardModifiers modifiers = {},
             bool autoRepeat = false,
             quint64 stamp = 0)
{
    QKeyEvent event(type, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
    event.setTimestamp(stamp);
    QApplication::sendEvent(to, &event);
}

// The release of a held key counts once no repeat can follow it any more. Timers fire in the order they fall due, so
// one that falls due well after the hold's own (a coarse timer, up to 5 % late) has fired once that one has; a
// wall-clock wait may end first on a busy machine.
void waitOutRepeats()
{
    QObject scope;
    bool past = false;
    QTimer::singleShot(2 * TButtonHold::RepeatWindowMs, Qt::PreciseTimer, &scope, [&past] { past = true; });
    QTRY_VERIFY_WITH_TIMEOUT(past, 10000);
}

} // namespace

void tst_ButtonHold::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("caption"); // while the key is down
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<int>("wastedAfter"); // before the key: 10 s total, 4 s of them wasted, one more tick held
    QTest::addColumn<int>("totalAfter");

    const auto none = Qt::KeyboardModifiers();
    QTest::newRow("Space") << int(Qt::Key_Space) << none << "I am wasting my time" << true << 5 << 11;
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << "Resetting wasted time" << false << 0 << 11;
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << "Resetting total time" << false << 0 << 1;
    QTest::newRow("Ctrl+Shift+Space") << int(Qt::Key_Space) << (Qt::ControlModifier | Qt::ShiftModifier)
                                      << QStringLiteral("I hate Windows\u00AE") << false << 4 << 11;
    QTest::newRow("Enter") << int(Qt::Key_Return) << none << "Click Me" << false << 4 << 11;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "Click Me"
                                  << false << 4 << 11;
}

// A key on the focused button does what the mouse does, and its release is a click.
void tst_ButtonHold::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, caption);
    QFETCH(bool, waiting);
    QFETCH(int, wastedAfter);
    QFETCH(int, totalAfter);

    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    QApplication::setActiveWindow(f.Form.get());
    QTRY_COMPARE(QApplication::focusWidget(), f.Button);
    f.Spend(4, 6);

    QTest::keyPress(f.Button, Qt::Key(key), modifiers);
    QCOMPARE(f.Button->text(), caption);
    QCOMPARE(f.Session->ButtonHeld(), waiting);
    QCOMPARE(f.Button->isDown(), key == Qt::Key_Space);
    f.Tick();
    QTest::keyRelease(f.Button, Qt::Key(key), modifiers);
    waitOutRepeats();
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
    QVERIFY(!f.Session->ButtonHeld());
    QVERIFY(!f.Button->isDown());
    QCOMPARE(f.Session->WastedSeconds(), wastedAfter);
    QCOMPARE(f.Session->TotalSeconds(), totalAfter);
    QCOMPARE(f.Session->Clicks(), 2); // the mouse's click in Spend, then the key's
    QCOMPARE(f.Form->windowTitle(), QStringLiteral("Quobble - 2 qobs"));
}

void tst_ButtonHold::heldKeyRepeats_data()
{
    QTest::addColumn<bool>("flagged"); // Qt saw the repeats for what they are
    QTest::addColumn<quint64>("stamp"); // the repeats' time stamps; 0 for none
    QTest::newRow("reported as repeats") << true << quint64(0);
    QTest::newRow("reported as releases and presses, same time stamps") << false << quint64(5000);
    QTest::newRow("reported as releases and presses, no time stamps") << false << quint64(0);
}

// Holding Space for a while: the key repeats twenty times; the wait goes on through all of them and ends in one
// click at the real release.
void tst_ButtonHold::heldKeyRepeats()
{
    QFETCH(bool, flagged);
    QFETCH(quint64, stamp);

    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    sendKey(f.Button, QEvent::KeyPress, Qt::Key_Space, {}, false, stamp ? stamp - 500 : 0);
    for (int i = 0; i < 20; ++i) {
        const quint64 at = stamp ? stamp + quint64(i) * 33 : 0;
        sendKey(f.Button, QEvent::KeyRelease, Qt::Key_Space, {}, flagged, at);
        sendKey(f.Button, QEvent::KeyPress, Qt::Key_Space, {}, flagged, at);
        if (i % 5 == 0)
            f.Tick();
        QVERIFY(f.Session->ButtonHeld());
        QCOMPARE(f.Button->text(), QStringLiteral("I am wasting my time"));
    }
    waitOutRepeats();
    QVERIFY2(f.Session->ButtonHeld(), "a repeat must not end the wait");
    QCOMPARE(f.Session->Clicks(), 0);
    sendKey(f.Button, QEvent::KeyRelease, Qt::Key_Space, {}, false, stamp ? stamp + 2000 : 0);
    waitOutRepeats();
    QVERIFY(!f.Session->ButtonHeld());
    QCOMPARE(f.Session->Clicks(), 1);
    QCOMPARE(f.Session->WastedSeconds(), 4);

    // A new press well after that is a new hold.
    sendKey(f.Button, QEvent::KeyPress, Qt::Key_Space, {}, false, stamp ? stamp + 2400 : 0);
    QVERIFY(f.Session->ButtonHeld());
    sendKey(f.Button, QEvent::KeyRelease, Qt::Key_Space, {}, false, stamp ? stamp + 2600 : 0);
    waitOutRepeats();
    QCOMPARE(f.Session->Clicks(), 2);
}

// Enter held down clicks once, however its repeats are reported; pressed again, it clicks again.
void tst_ButtonHold::enterRepeats()
{
    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    sendKey(f.Button, QEvent::KeyPress, Qt::Key_Return, {}, false, 1000);
    for (quint64 at = 1500; at < 2000; at += 33) {
        sendKey(f.Button, QEvent::KeyRelease, Qt::Key_Return, {}, false, at);
        sendKey(f.Button, QEvent::KeyPress, Qt::Key_Return, {}, false, at);
        sendKey(f.Button, QEvent::KeyPress, Qt::Key_Return, {}, true, at + 10);
    }
    sendKey(f.Button, QEvent::KeyRelease, Qt::Key_Return, {}, false, 2100);
    QCOMPARE(f.Session->Clicks(), 1);
    sendKey(f.Button, QEvent::KeyPress, Qt::Key_Return, {}, false, 2300);
    sendKey(f.Button, QEvent::KeyRelease, Qt::Key_Return, {}, false, 2400);
    QCOMPARE(f.Session->Clicks(), 2);
    QVERIFY(!f.Session->ButtonHeld());

    // Where the windowing system reports the repeats as presses alone, without a release before each.
    sendKey(f.Button, QEvent::KeyPress, Qt::Key_Return, {}, false, 3000);
    for (quint64 at = 3500; at < 4000; at += 33)
        sendKey(f.Button, QEvent::KeyPress, Qt::Key_Return, {}, false, at);
    sendKey(f.Button, QEvent::KeyRelease, Qt::Key_Return, {}, false, 4100);
    QCOMPARE(f.Session->Clicks(), 3);
    sendKey(f.Button, QEvent::KeyPress, Qt::Key_Return, {}, false, 4300);
    QCOMPARE(f.Session->Clicks(), 4);
}

using THoldLoss = std::function<void(TMainWindowFixture&)>;
Q_DECLARE_METATYPE(THoldLoss)

void tst_ButtonHold::holdTakenAway_data()
{
    QTest::addColumn<bool>("byKey"); // held with Space instead of the mouse
    QTest::addColumn<THoldLoss>("loss");

    const THoldLoss menuFromKeyboard = [](TMainWindowFixture& f) {
        QMenu* menu = f.Form->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        QTest::keyClick(f.Button, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    };
    const THoldLoss modalBox = [](TMainWindowFixture& f) {
        bool waitingWhileOpen = true;
        whenModal([&](QWidget* modal) {
            waitingWhileOpen = f.Session->ButtonHeld();
            modal->close();
        });
        QMessageBox::critical(f.Form.get(), QStringLiteral("Quobble"), QStringLiteral("Unable to write"));
        QVERIFY2(!waitingWhileOpen, "still waiting while the box had the input");
    };
    const THoldLoss hidden = [](TMainWindowFixture& f) {
        f.Form->hide();
        f.Form->show();
    };
    const THoldLoss minimised = [](TMainWindowFixture& f) {
        f.Form->showMinimized();
        QTRY_VERIFY(f.Form->isMinimized());
        f.Form->showNormal();
    };
    const THoldLoss deactivated = [](TMainWindowFixture& f) {
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!f.Form->isActiveWindow());
    };
    for (bool byKey : {false, true}) {
        const char* hand = byKey ? "Space" : "mouse";
        QTest::addRow("%s, menu from the keyboard", hand) << byKey << menuFromKeyboard;
        QTest::addRow("%s, modal box", hand) << byKey << modalBox;
        QTest::addRow("%s, window hidden", hand) << byKey << hidden;
        QTest::addRow("%s, window minimised", hand) << byKey << minimised;
        QTest::addRow("%s, window deactivated", hand) << byKey << deactivated;
    }
}

// The button stops being held without a release reaching it: that is the release, with no click; the wasted
// seconds stop, and a release that comes late counts nothing either.
void tst_ButtonHold::holdTakenAway()
{
    QFETCH(bool, byKey);
    QFETCH(THoldLoss, loss);

    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    QApplication::setActiveWindow(f.Form.get());
    QTRY_VERIFY(f.Form->isActiveWindow());
    f.Tick();
    if (byKey)
        QTest::keyPress(f.Button, Qt::Key_Space);
    else
        f.Press();
    QVERIFY(f.Session->ButtonHeld());
    f.Tick();

    loss(f);
    QVERIFY(!f.Session->ButtonHeld());
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
    QVERIFY(!f.Button->isDown());
    QVERIFY2(!f.Button->toolTip().isEmpty(), "the hint is back");
    f.Tick(5);
    QCOMPARE(f.Session->WastedSeconds(), 1);
    QCOMPARE(f.Session->TotalSeconds(), 7);

    if (byKey)
        QTest::keyRelease(f.Button, Qt::Key_Space);
    else
        f.Release();
    waitOutRepeats();
    QCOMPARE(f.Session->Clicks(), 0);
    QCOMPARE(f.Form->windowTitle(), QStringLiteral("Quobble"));
}

void tst_ButtonHold::keyboardOpensTheMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

// Over the focused button, once. It is the menu the mouse opens, so what F1 does in it is tst_menu's.
void tst_ButtonHold::keyboardOpensTheMenu()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TMainWindowFixture f(true);
    QVERIFY(f.Exposed);
    QApplication::setActiveWindow(f.Form.get());
    QTRY_COMPARE(QApplication::focusWidget(), f.Button);
    QMenu* menu = f.Form->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    int shown = 0;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] { ++shown; });

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(f.Button->rect().contains(f.Button->mapFromGlobal(menu->pos())));
    QCOMPARE(shown, 1);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
}

QTEST_MAIN(tst_ButtonHold)
#include "tst_buttonhold.moc"
