// SPDX-License-Identifier: Unlicense
// The main window as a user drives it: ticks, presses with modifiers, clicks, the bar and its colour.
#include "app/Main.h"
#include "core/Alarm.h"
#include "platform/ShiftState.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

class tst_FormMain : public QObject
{
    Q_OBJECT

private slots:
    void firstTick_data();
    void firstTick();
    void percentage();
    void barColourAtLimit_data();
    void barColourAtLimit();
    void press_data();
    void press();
    void secondPressOfDoubleClick();
    void resetsShowAtNextTick();
    void durationWrapsAfterADay();
    void clicksCountInCaption();
    void releaseComesBeforeClick();
    void releaseOutsideCountsNoClick();
    void lateTickLosesNoTime();
    void waitsOfOtherProgramsShowOnTheButton();
    void theSwitchIsTheMenuItem();
};

void tst_FormMain::firstTick_data()
{
    QTest::addColumn<bool>("holding");
    QTest::addColumn<QString>("wasted");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("yellow");
    QTest::newRow("not pressed") << false << "00h 00m 00s"
                                 << "00%" << 0 << false;
    QTest::newRow("held through the tick") << true << "00h 00m 01s"
                                           << "100%" << 100 << true;
}

void tst_FormMain::firstTick()
{
    QFETCH(bool, holding);
    QFETCH(QString, wasted);
    QFETCH(QString, percent);
    QFETCH(int, bar);
    QFETCH(bool, yellow);

    TMainWindowFixture f;
    if (holding)
        f.Press();
    f.Tick();
    QCOMPARE(f.Text("LabelWastedTime"), wasted);
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 01s"));
    QCOMPARE(f.Text("LabelPercent"), percent);
    QCOMPARE(f.Bar->value(), bar);
    QCOMPARE(f.Form->BarColor(), yellow ? AlarmColour() : f.Form->palette().color(QPalette::Button));
    // A label that sizes itself to its text shows all of "100%".
    auto* label = f.Form->findChild<QLabel*>(QStringLiteral("LabelPercent"));
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(percent));
}

// The label and the bar show the counting's share of the window's counts: 53 of 100 seconds is 52 %, where a plain
// integer share would say 53.
void tst_FormMain::percentage()
{
    TMainWindowFixture f;
    f.Spend(53, 47);
    QCOMPARE(f.Session->WastedSeconds(), 53);
    QCOMPARE(f.Session->TotalSeconds(), 100);
    QCOMPARE(f.Text("LabelPercent"), QStringLiteral("52%"));
    QCOMPARE(f.Bar->value(), 52);
}

void tst_FormMain::barColourAtLimit_data()
{
    QTest::addColumn<int>("wasted");
    QTest::addColumn<bool>("yellow");
    QTest::newRow("limit - 1") << 49 << false;
    QTest::newRow("at the limit") << 50 << true;
    QTest::newRow("above") << 80 << true;
}

// The colour must show in the style really used, so this reads pixels of the empty part of the bar.
void tst_FormMain::barColourAtLimit()
{
    QFETCH(int, wasted);
    QFETCH(bool, yellow);
    TMainWindowFixture f;
    f.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
    f.Spend(wasted, 100 - wasted);

    const QColor expected = yellow ? AlarmColour() : f.Form->palette().color(QPalette::Button);
    QCOMPARE(f.Form->BarColor(), expected);
    const QImage image = f.Bar->grab().toImage();
    // Well inside the part the chunk has not reached, away from the frame.
    const QPoint inside(image.width() * 9 / 10, image.height() / 2);
    const QColor seen = image.pixelColor(inside);
    QVERIFY2(qAbs(seen.red() - expected.red()) <= 8 && qAbs(seen.green() - expected.green()) <= 8
                 && qAbs(seen.blue() - expected.blue()) <= 8,
             qPrintable(QStringLiteral("bar shows %1, expected %2").arg(seen.name(), expected.name())));
    if (yellow)
        QVERIFY(seen != f.Form->palette().color(QPalette::Button));
}

void tst_FormMain::press_data()
{
    QTest::addColumn<bool>("quickSecond");
    QTest::addColumn<Qt::MouseButton>("which");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<int>("wastedAfter");
    QTest::addColumn<int>("totalAfter");

    // Before each press: 10 s total, 4 s of them wasted. Each press also comes as the second press of a
    // double-click (a press soon after a click), which does exactly what the same press does alone.
    const auto none = Qt::KeyboardModifiers();
    for (const bool quickSecond : {false, true}) {
        const auto row = [&](const char* name) -> QTestData& {
            const QByteArray tag = quickSecond ? QByteArray(name) + ", soon after a click" : QByteArray(name);
            QTestData& data = QTest::newRow(tag.constData());
            data << quickSecond;
            return data;
        };
        row("plain left") << Qt::LeftButton << none << "I am wasting my time" << true << 4 << 10;
        row("ctrl") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << "Resetting wasted time" << false
                    << 0 << 10;
        row("shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Resetting total time" << false
                     << 0 << 0;
        row("shift+ctrl") << Qt::LeftButton << (Qt::ShiftModifier | Qt::ControlModifier)
                          << QStringLiteral("I hate Windows\u00AE") << false << 4 << 10;
        row("alt") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::AltModifier) << "Click Me" << false << 4 << 10;
        row("ctrl+alt") << Qt::LeftButton << (Qt::ControlModifier | Qt::AltModifier) << "Click Me" << false << 4 << 10;
        row("right") << Qt::RightButton << none << "Click Me" << false << 4 << 10;
        row("middle") << Qt::MiddleButton << none << "Click Me" << false << 4 << 10;
    }
}

void tst_FormMain::press()
{
    QFETCH(bool, quickSecond);
    QFETCH(Qt::MouseButton, which);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, caption);
    QFETCH(bool, waiting);
    QFETCH(int, wastedAfter);
    QFETCH(int, totalAfter);

    TMainWindowFixture f;
    f.Spend(4, 6);
    QVERIFY(!f.Button->toolTip().isEmpty());

    if (quickSecond) {
        // The click before it changes nothing here: with the same modifiers, it did what the press does.
        f.Press(modifiers, which);
        f.Release(modifiers, which);
        const QPoint at = f.Button->rect().center();
        QMouseEvent secondPress(QEvent::MouseButtonDblClick, at, f.Button->mapToGlobal(at), which, which, modifiers);
        QVERIFY(ShiftStateOf(secondPress) & ssDouble);
        QApplication::sendEvent(f.Button, &secondPress);
    } else {
        f.Press(modifiers, which);
    }
    QCOMPARE(f.Button->text(), caption);
    QCOMPARE(f.Session->ButtonHeld(), waiting);
    QCOMPARE(f.Session->WastedSeconds(), wastedAfter);
    QCOMPARE(f.Session->TotalSeconds(), totalAfter);
    QVERIFY2(f.Button->toolTip().isEmpty(), "every press hides the hint");

    f.Release(modifiers, which);
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
    QVERIFY(!f.Session->ButtonHeld());
    QVERIFY2(!f.Button->toolTip().isEmpty(), "the release brings the hint back");
}

// A press while another button is already down carries that button in the shift state and so starts nothing.
void tst_FormMain::secondPressOfDoubleClick()
{
    TMainWindowFixture f;
    QTest::mousePress(f.Button, Qt::RightButton, {}, f.Button->rect().center());
    QTest::mousePress(f.Button, Qt::LeftButton, {}, f.Button->rect().center());
    QVERIFY(!f.Session->ButtonHeld());
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
    QTest::mouseRelease(f.Button, Qt::LeftButton, {}, f.Button->rect().center());
    QTest::mouseRelease(f.Button, Qt::RightButton, {}, f.Button->rect().center());

    QCOMPARE(f.Session->Clicks(), 1);

    // Through the window, as the windowing system delivers a double-click: the second press arrives as a
    // double-click event and holds the button as any press does; both releases are clicks.
    f.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
    const QPoint at = f.Button->mapTo(f.Form.get(), f.Button->rect().center());
    QTest::mouseDClick(f.Form->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(f.Form->windowTitle(), QStringLiteral("Quobble - 3 qobs"));
    QVERIFY(!f.Session->ButtonHeld());

    QMouseEvent secondPress(QEvent::MouseButtonDblClick, f.Button->rect().center(),
                            f.Button->mapToGlobal(f.Button->rect().center()), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QCOMPARE(ShiftStateOf(secondPress), TShiftState(72));
    QApplication::sendEvent(f.Button, &secondPress);
    QVERIFY(f.Session->ButtonHeld());
    f.Tick(3);
    QTest::mouseRelease(f.Button, Qt::LeftButton, {}, f.Button->rect().center());
    QCOMPARE(f.Session->WastedSeconds(), 3);
    QCOMPARE(f.Session->Clicks(), 4);
}

void tst_FormMain::resetsShowAtNextTick()
{
    TMainWindowFixture f;
    f.Spend(3, 2);
    QCOMPARE(f.Text("LabelWastedTime"), QStringLiteral("00h 00m 03s"));

    f.Press(Qt::ControlModifier);
    f.Release(Qt::ControlModifier);
    QCOMPARE(f.Text("LabelWastedTime"), QStringLiteral("00h 00m 03s"));
    f.Tick();
    QCOMPARE(f.Text("LabelWastedTime"), QStringLiteral("00h 00m 00s"));
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 06s"));

    f.Press(Qt::ShiftModifier);
    f.Release(Qt::ShiftModifier);
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 06s"));
    f.Tick();
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 01s"));
    QCOMPARE(f.Text("LabelPercent"), QStringLiteral("00%"));
}

// The total label shows the clock face of the day, which wraps; the count behind it and the percentage keep every
// second: 45030 of 90061 seconds.
void tst_FormMain::durationWrapsAfterADay()
{
    TMainWindowFixture f;
    f.Press();
    for (int i = 0; i < 45030; ++i)
        f.Tick();
    f.Release();
    f.Tick(90061 - 45030);
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("01h 01m 01s"));
    QCOMPARE(f.Session->TotalSeconds(), 90061);
    QCOMPARE(f.Text("LabelPercent"), QStringLiteral("49%"));
}

void tst_FormMain::clicksCountInCaption()
{
    TMainWindowFixture f;
    QTest::mouseClick(f.Button, Qt::LeftButton);
    QCOMPARE(f.Form->windowTitle(), QStringLiteral("Quobble - 1 qob"));
    QTest::mouseClick(f.Button, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(f.Form->windowTitle(), QStringLiteral("Quobble - 2 qobs"));
    QTest::mouseClick(f.Button, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(f.Form->windowTitle(), QStringLiteral("Quobble - 3 qobs"));
    QCOMPARE(f.Session->Clicks(), 3);
    QCOMPARE(f.Session->TotalSeconds(), 0);
}

// The button's release handler has run when its click is counted: the caption is back and waiting is over.
void tst_FormMain::releaseComesBeforeClick()
{
    TMainWindowFixture f;
    QStringList seen;
    QObject::connect(f.Button, &QPushButton::clicked, f.Form.get(), [&] {
        seen << f.Button->text() << (f.Session->ButtonHeld() ? QStringLiteral("waiting") : QStringLiteral("idle"));
    });
    f.Press();
    QCOMPARE(f.Button->text(), QStringLiteral("I am wasting my time"));
    f.Release();
    QCOMPARE(seen, (QStringList {QStringLiteral("Click Me"), QStringLiteral("idle")}));
    QCOMPARE(f.Session->Clicks(), 1);
}

void tst_FormMain::releaseOutsideCountsNoClick()
{
    TMainWindowFixture f;
    f.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
    f.Press();
    QVERIFY(f.Session->ButtonHeld());
    f.Tick();
    // The button keeps the mouse while it is held, so the release outside still reaches it.
    QTest::mouseRelease(f.Button, Qt::LeftButton, {}, QPoint(-30, -30));
    QVERIFY(!f.Session->ButtonHeld());
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
    QCOMPARE(f.Form->windowTitle(), QStringLiteral("Quobble"));
    f.Tick();
    QCOMPARE(f.Session->WastedSeconds(), 1);
}

// The window counts its seconds through the second counter: a tick that comes 5.6 s after the last (the machine
// stalled) counts five seconds, held ones as wasted, and the part second goes into the next tick.
void tst_FormMain::lateTickLosesNoTime()
{
    TMainWindowFixture f;
    f.Press();
    f.Now += 5600;
    f.Session->Tick();
    QCOMPARE(f.Session->TotalSeconds(), 5);
    QCOMPARE(f.Session->WastedSeconds(), 5);
    QCOMPARE(f.Text("LabelTotalTime"), QStringLiteral("00h 00m 05s"));
    f.Release();
    f.Now += 400;
    f.Session->Tick();
    QCOMPARE(f.Session->TotalSeconds(), 6);
    QCOMPARE(f.Session->WastedSeconds(), 5);
}

// The window shows what its session says waits, whoever began it, as soon as it begins or ends.
void tst_FormMain::waitsOfOtherProgramsShowOnTheButton()
{
    TMainWindowFixture f;
    const TWaitingUnion::TSource first = f.Session->BeginWait(QStringLiteral("make"));
    const TWaitingUnion::TSource second = f.Session->BeginWait(QStringLiteral("tests"));
    QCOMPARE(f.Button->text(), QStringLiteral("I am wasting my time"));
    f.Tick(4);
    QVERIFY(f.Session->EndWait(first));
    QCOMPARE(f.Button->text(), QStringLiteral("I am wasting my time"));
    QVERIFY(f.Session->EndWait(second));
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
    f.Tick();
    QCOMPARE(f.Text("LabelWastedTime"), FormatDuration(4));
    QCOMPARE(f.Text("LabelTotalTime"), FormatDuration(5));
}

// The menu's Waiting item and the session's switch (which "quobble toggle" flips too) are one: each shows the other.
void tst_FormMain::theSwitchIsTheMenuItem()
{
    TMainWindowFixture f;
    QAction* item = f.Action("Waiting1");
    QVERIFY(!item->isChecked());
    QVERIFY(f.Session->ToggleSwitch());
    QVERIFY(item->isChecked());
    QCOMPARE(f.Button->text(), QStringLiteral("I am wasting my time"));
    f.Tick(3);
    item->trigger(); // the menu switches it off
    QVERIFY(!f.Session->SwitchedOn());
    QVERIFY(!f.Session->Waiting());
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
    f.Tick();
    QCOMPARE(f.Session->WastedSeconds(), 3);
    // The twelve-hour limit holds for the switch too, and its item says so.
    item->trigger();
    QVERIFY(f.Session->SwitchedOn());
    f.Tick(12 * 3600);
    QVERIFY(!item->isChecked());
    QVERIFY(!f.Session->Waiting());
    QCOMPARE(f.Button->text(), QStringLiteral("Click Me"));
}

QTEST_MAIN(tst_FormMain)
#include "tst_formmain.moc"
