// SPDX-License-Identifier: Unlicense
// The context menu and the window commands: limit, hint, About, Help, Exit, double-click and F1.
#include "app/Main.h"
#include "core/Alarm.h"
#include "dialogs/About.h"
#include "dialogs/HelpMe.h"
#include "support/MainWindowFixture.h"
#include "support/ModalHelper.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// Drives the popup menu and window events of a form built by the fixture, then reads the result
// from widgets, actions and the fixture's session. Dialogs here are modal, so a test hands
// whenModal() a handler before it triggers the action; the handler inspects and closes the dialog
// from inside its loop, and the checks follow once the trigger returns. Time is moved by the
// fixture's Tick() or its Now value. The fixture is made anew before a test or data row and
// dropped after it, so no menu choice carries over.
class tst_Menu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void structure();
    void limitChangesColourAtNextTick();
    void limitItemsAreRadioItems();
    void hintToggle();
    void aboutBoxIsNewEachTime();
    void helpShowsTheHelpDialog();
    void helpOpensBesideTheWindow_data();
    void helpOpensBesideTheWindow();
    void f1InMenuOpensAbout_data();
    void f1InMenuOpensAbout();
    void f1ElsewhereDoesNothing();
    void doubleClick_data();
    void doubleClick();
    void rightClickOpensMenu_data();
    void rightClickOpensMenu();
    void timerTicksDuringModalDialog();

private:
    QMenu* popup() const { return F->Form->findChild<QMenu*>(QStringLiteral("PopupMenu1")); }

    std::unique_ptr<TMainWindowFixture> F;
};

void tst_Menu::init()
{
    F = std::make_unique<TMainWindowFixture>(true);
    // A failure here makes Qt Test skip the test function, so the mouse and popup tests do not run
    // on a window that was never exposed.
    QVERIFY(F->Exposed);
}

void tst_Menu::cleanup()
{
    F.reset();
}

void tst_Menu::structure()
{
    // Separators are written as "-", so one comparison covers the order, the captions with their
    // mnemonics and the places of the separators.
    QStringList shown;
    for (QAction* item : popup()->actions())
        shown << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(
        shown,
        (QStringList {"&About...", "Help...", "&History...", "-", "&Waiting", "Show Hint", "Limit", "-", "E&xit"}));

    // The object names matter apart from the captions: the tests below reach the items through
    // them.
    QStringList names;
    for (QAction* item : popup()->actions())
        names << item->objectName();
    QCOMPARE(names,
             (QStringList {"About1", "Help1", "History1", "N2", "Waiting1", "ShowHint1", "Limit1", "N1", "Exit1"}));

    QMenu* limits = F->Action("Limit1")->menu();
    QVERIFY(limits);
    QStringList limitTexts;
    QStringList limitNames;
    for (QAction* item : limits->actions()) {
        limitTexts << item->text();
        limitNames << item->objectName();
        QVERIFY(item->isCheckable());
    }
    QCOMPARE(limitTexts, (QStringList {"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%"}));
    QCOMPARE(limitNames, (QStringList {"N101", "N201", "N301", "N401", "N501", "N601", "N701", "N801", "N901"}));
    QVERIFY(F->Action("ShowHint1")->isCheckable());
    // Which items a start checks is tst_settings'.
}

void tst_Menu::limitChangesColourAtNextTick()
{
    auto* button = F->Form->findChild<QPushButton*>(QStringLiteral("ButtonWait"));
    const QColor face = F->Form->palette().color(QPalette::Button);
    // Held for 35 ticks and released for 65, the button was down for 35 of 100, hence the 35% on
    // the label.
    QTest::mousePress(button, Qt::LeftButton);
    F->Tick(35);
    QTest::mouseRelease(button, Qt::LeftButton);
    F->Tick(65);
    QCOMPARE(F->Form->findChild<QLabel*>(QStringLiteral("LabelPercent"))->text(), QStringLiteral("35%"));
    QCOMPARE(F->Form->BarColor(), face);

    // The share of 35 lies above 30 and below 40, so choosing 30 must bring the alarm colour and
    // choosing 40 must take it away. Each time the session has the new limit at once, while the
    // bar keeps its old colour until a tick.
    F->Action("N301")->trigger();
    QCOMPARE(F->Session->Limit(), 30);
    QCOMPARE(F->Form->BarColor(), face); // not before the next tick
    F->Tick();
    QCOMPARE(F->Form->BarColor(), AlarmColour());

    F->Action("N401")->trigger();
    QCOMPARE(F->Session->Limit(), 40);
    QCOMPARE(F->Form->BarColor(), AlarmColour());
    F->Tick();
    QCOMPARE(F->Form->BarColor(), face);
}

void tst_Menu::limitItemsAreRadioItems()
{
    // The order counts: 70 comes last, and the limit check after the loop relies on it.
    for (const char* name : {"N101", "N901", "N701"}) {
        F->Action(name)->trigger();
        int checked = 0;
        for (QAction* item : F->Action("Limit1")->menu()->actions())
            checked += item->isChecked() ? 1 : 0;
        // Exactly one checked item shows both that the new choice is checked and that the previous
        // one was cleared.
        QCOMPARE(checked, 1);
        QVERIFY(F->Action(name)->isChecked());
    }
    QCOMPARE(F->Session->Limit(), 70);
    // Choosing the checked item again keeps it checked.
    F->Action("N701")->trigger();
    QVERIFY(F->Action("N701")->isChecked());
    QCOMPARE(F->Session->Limit(), 70);
}

void tst_Menu::hintToggle()
{
    auto* button = F->Form->findChild<QPushButton*>(QStringLiteral("ButtonWait"));
    // The hint must be on at the start, or the first trigger would switch it on rather than off.
    QVERIFY(!button->toolTip().isEmpty());
    F->Action("ShowHint1")->trigger();
    QVERIFY(!F->Action("ShowHint1")->isChecked());
    QVERIFY(!F->Form->HintSetting());
    QVERIFY(button->toolTip().isEmpty());
    // A press and release now leave the hint off.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->toolTip().isEmpty());

    F->Action("ShowHint1")->trigger();
    QVERIFY(F->Form->HintSetting());
    QVERIFY(!button->toolTip().isEmpty());
}

void tst_Menu::aboutBoxIsNewEachTime()
{
    // A QPointer turns null when its widget is destroyed, so the list can tell a destroyed box
    // from one that was merely hidden.
    QList<QPointer<QWidget>> boxes;
    for (int i = 0; i < 2; ++i) {
        whenModal([&](QWidget* modal) {
            boxes << modal;
            QVERIFY(qobject_cast<TAboutBox*>(modal));
            modal->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        });
        F->Action("About1")->trigger();
        // Proves that the handler ran in this round; without it, last() could be looking at the
        // box of the round before.
        QCOMPARE(boxes.size(), i + 1);
        QVERIFY2(boxes.last().isNull(), "the box is destroyed when it closes");
    }
}

// "Help..." shows the window's help dialog, modally, and its OK closes it. That the dialog keeps its components from
// one showing to the next is tst_dialogs', that the one made at start is shown every time tst_startup's.
void tst_Menu::helpShowsTheHelpDialog()
{
    // Lives on the stack, so it is gone before cleanup() destroys the window it was given.
    TFormHelpMe help(F->Form.get());
    F->Form->SetHelpDialog(&help);
    QWidget* seen = nullptr;
    whenModal([&](QWidget* modal) {
        seen = modal;
        modal->findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
    });
    F->Action("Help1")->trigger();
    // Compares addresses: the dialog shown must be the very object handed over, not another of the
    // same class.
    QCOMPARE(seen, static_cast<QWidget*>(&help));
    QCOMPARE(help.result(), int(QDialog::Accepted));
    QVERIFY(help.isHidden());
}

// The help dialog opens at its designed place, unless that would cover the main window.
void tst_Menu::helpOpensBesideTheWindow_data()
{
    QTest::addColumn<QPoint>("window");
    QTest::addColumn<bool>("designed");
    QTest::newRow("the window at its designed place: beside it") << QPoint(432, 343) << false;
    QTest::newRow("the window out of the way: as designed") << QPoint(20, 20) << true;
}

void tst_Menu::helpOpensBesideTheWindow()
{
    QFETCH(QPoint, window);
    QFETCH(bool, designed);
    F->Form->move(window);
    TFormHelpMe help(F->Form.get());
    F->Form->SetHelpDialog(&help);
    // Filled while the dialog is open, frame included, because the overlap check below compares
    // whole frames.
    QRect shown;
    whenModal([&](QWidget* modal) {
        shown = modal->frameGeometry();
        modal->findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
    });
    F->Action("Help1")->trigger();
    // Works in both directions: with the window at (20, 20) the dialog must sit at (367, 208), and
    // with the window at (432, 343) it must sit somewhere else.
    QCOMPARE(shown.topLeft() == QPoint(367, 208), designed);
    QVERIFY2(!shown.intersects(F->Form->frameGeometry()),
             qPrintable(QStringLiteral("help at %1,%2 covers the window").arg(shown.x()).arg(shown.y())));
    QVERIFY(F->Form->screen()->availableGeometry().contains(shown));
}

void tst_Menu::f1InMenuOpensAbout_data()
{
    QTest::addColumn<bool>("inSubmenu");
    QTest::newRow("menu") << false;
    QTest::newRow("Limit submenu") << true;
}

void tst_Menu::f1InMenuOpensAbout()
{
    QFETCH(bool, inSubmenu);
    // popup() returns at once, unlike exec(), so the test keeps control and can send the key
    // itself.
    popup()->popup(F->Form->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(popup()));
    QMenu* limits = F->Action("Limit1")->menu();
    if (inSubmenu) {
        // The submenu is opened by hand at the right edge of its parent, with both menus showing
        // when the key arrives.
        limits->popup(popup()->mapToGlobal(QPoint(popup()->width(), 0)));
        QVERIFY(QTest::qWaitForWindowExposed(limits));
    }
    bool aboutOpened = false;
    whenModal([&](QWidget* modal) {
        aboutOpened = qobject_cast<TAboutBox*>(modal) != nullptr;
        modal->close();
    });
    QTest::keyClick(inSubmenu ? limits : popup(), Qt::Key_F1);
    QTRY_VERIFY(aboutOpened);
    QVERIFY(!popup()->isVisible());
    QVERIFY(!limits->isVisible());
}

void tst_Menu::f1ElsewhereDoesNothing()
{
    auto* button = F->Form->findChild<QPushButton*>(QStringLiteral("ButtonWait"));
    QTest::keyClick(button, Qt::Key_F1);
    QTest::keyClick(F->Form.get(), Qt::Key_F1);
    // Gives a dialog opened through the event loop time to appear before the check that there is
    // none.
    QTest::qWait(50);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void tst_Menu::doubleClick_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<bool>("opensAbout");
    // An empty child name stands for the form itself; the point is in the coordinates of whichever
    // widget is hit.
    QTest::newRow("window surface") << QString() << QPoint(2, 2) << true;
    QTest::newRow("surface between label and bar") << QString() << QPoint(100, 40) << true;
    QTest::newRow("label") << "Label1" << QPoint(5, 5) << false;
    QTest::newRow("value label") << "LabelTotalTime" << QPoint(40, 5) << false;
    QTest::newRow("bar") << "ProgressBar" << QPoint(20, 4) << false;
}

void tst_Menu::doubleClick()
{
    QFETCH(QString, child);
    QFETCH(QPoint, where);
    QFETCH(bool, opensAbout);
    QWidget* target = child.isEmpty() ? F->Form.get() : F->Form->findChild<QWidget*>(child);
    QVERIFY(target);
    // Makes sure the point is bare surface. If a changed layout put a child there, the row would
    // no longer describe a click on the window.
    if (child.isEmpty())
        QCOMPARE(F->Form->childAt(where), nullptr);

    bool aboutOpened = false;
    whenModal(
        [&](QWidget* modal) {
            aboutOpened = qobject_cast<TAboutBox*>(modal) != nullptr;
            modal->close();
        },
        opensAbout ? 5000 : 200);
    QTest::mouseDClick(target, Qt::LeftButton, {}, where);
    // For rows that expect no box, the 250 ms outlast the 200 given to whenModal. The wait has to
    // come first, since QTRY_COMPARE would pass at once on a flag that is still false.
    QTest::qWait(opensAbout ? 0 : 250);
    QTRY_COMPARE(aboutOpened, opensAbout);
}

void tst_Menu::rightClickOpensMenu_data()
{
    QTest::addColumn<QString>("child");
    QTest::newRow("button") << "ButtonWait";
    QTest::newRow("label") << "Label3";
    QTest::newRow("bar") << "ProgressBar";
    QTest::newRow("window") << QString();
}

// The menu opens on the release, after the button has had its press and release, so the button's hint and
// caption are back when the menu shows.
void tst_Menu::rightClickOpensMenu()
{
    QFETCH(QString, child);
    // Room below and to the right, so the menu need not move to stay on the screen.
    F->Form->move(20, 20);
    QWidget* target = child.isEmpty() ? F->Form.get() : F->Form->findChild<QWidget*>(child);
    // The centre of the form might belong to a child, so the window row uses a point near its
    // corner.
    const QPoint where = child.isEmpty() ? QPoint(2, 2) : target->rect().center();
    auto* button = F->Form->findChild<QPushButton*>(QStringLiteral("ButtonWait"));

    QTest::mousePress(target, Qt::RightButton, {}, where);
    // The request is sent by hand between press and release, where the menu must not open yet; the
    // release then brings it up.
    QContextMenuEvent request(QContextMenuEvent::Mouse, where, target->mapToGlobal(where));
    QApplication::sendEvent(target, &request);
    QVERIFY(!popup()->isVisible());
    QTest::mouseRelease(target, Qt::RightButton, {}, where);
    QTRY_VERIFY(popup()->isVisible());
    QCOMPARE(popup()->pos(), target->mapToGlobal(where)); // at the pointer
    QVERIFY(!button->toolTip().isEmpty());
    QCOMPARE(button->text(), QStringLiteral("Click Me"));
    popup()->close();
}

void tst_Menu::timerTicksDuringModalDialog()
{
    F->Session->Start();
    whenModal([&](QWidget* modal) {
        // The clock moves once the dialog is up, so the three seconds can be counted only by a
        // tick that runs during its loop.
        F->Now += 3000;
        // Wait inside the dialog's own loop for the real timer to pick up the three seconds.
        auto* check = new QTimer(modal);
        // With the dialog as context and as the timer's parent, the polling ends when the dialog
        // is destroyed.
        connect(check, &QTimer::timeout, modal, [this, modal] {
            if (F->Session->TotalSeconds() >= 3)
                modal->close();
        });
        check->start(20);
        // A way out: if no tick comes, the dialog closes after four seconds and the comparison
        // below fails, instead of the test hanging in the modal loop.
        QTimer::singleShot(4000, modal, &QWidget::close);
    });
    F->Action("About1")->trigger();
    QCOMPARE(F->Session->TotalSeconds(), 3);
}

QTEST_MAIN(tst_Menu)
#include "tst_menu.moc"
