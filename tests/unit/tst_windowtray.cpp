// SPDX-License-Identifier: Unlicense
// The window's tray icon: its item and setting, the desktop without a tray, the tooltip, the click that toggles the
// switch, and the close that hides the window while the icon is there.
#include "app/WindowTray.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "support/MainWindowFixture.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

class tst_WindowTray : public QObject
{
    Q_OBJECT

private slots:
    void noTrayHere_data();
    void noTrayHere();
    void offUntilTurnedOn();
    void storedOnStartsTheIcon();
    void toolTipFollowsTheShare();
    void leftClickToggles_data();
    void leftClickToggles();
    void closeHidesWhileOn();
    void exitEndsWhileHidden();
};

namespace {

QString storedSetting(const TMainWindowFixture& fixture)
{
    return TIniFile(fixture.IniPath()).ReadString(SettingsSection, TrayIconKey, QStringLiteral("unset"));
}

void storeSetting(const TMainWindowFixture& fixture, const QString& value)
{
    TIniFile(fixture.IniPath()).WriteString(SettingsSection, TrayIconKey, value);
}

QMenu* menuOf(const TMainWindowFixture& fixture)
{
    return fixture.Form->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
}

// A desktop with a tray, however the platform under test answers.
std::unique_ptr<TWindowTray> startWithTray(TMainWindowFixture& fixture)
{
    return std::make_unique<TWindowTray>(*fixture.Form, fixture.IniPath(), [] { return true; });
}

} // namespace

void tst_WindowTray::noTrayHere_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("unset") << QString();
    QTest::newRow("off") << "0";
    QTest::newRow("on") << "1";
}

// The offscreen platform has no tray: the item says so and cannot be chosen, no icon is made, and a stored "on" stays
// stored for a start on a desktop that has one.
void tst_WindowTray::noTrayHere()
{
    QFETCH(QString, stored);
    TMainWindowFixture fixture;
    if (!stored.isNull())
        storeSetting(fixture, stored);
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    const auto tray = StartWindowTray(*fixture.Form, fixture.IniPath());
    emit menuOf(fixture)->aboutToShow();
    QAction* item = fixture.Action("ShowInTray1");
    QCOMPARE(item, tray->Item());
    QCOMPARE(item->text(), QStringLiteral("Show in the &tray (no tray here)"));
    QVERIFY(!item->isEnabled());
    QVERIFY(!item->isChecked());
    QVERIFY(!tray->Icon());
    QVERIFY(!fixture.Form->HideOnClose());
    QCOMPARE(storedSetting(fixture), stored.isNull() ? QStringLiteral("unset") : stored);
}

// Off by default: no icon object at all, the close ends the window as before. The item turns it on and off, each
// time written to the file at once; it sits after "Notify at the Limit" or, without that, after "Show Hint".
void tst_WindowTray::offUntilTurnedOn()
{
    TMainWindowFixture fixture;
    const auto tray = startWithTray(fixture);
    QAction* item = tray->Item();
    QVERIFY(!tray->Icon());
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked());
    QVERIFY(!fixture.Form->HideOnClose());
    const QList<QAction*> items = menuOf(fixture)->actions();
    QCOMPARE(items.indexOf(item), items.indexOf(fixture.Action("ShowHint1")) + 1);
    emit menuOf(fixture)->aboutToShow();
    QCOMPARE(item->text(), QStringLiteral("Show in the &tray"));
    QVERIFY(item->isEnabled());

    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(tray->Icon());
    QCOMPARE(tray->Icon()->contextMenu(), menuOf(fixture));
    QVERIFY(fixture.Form->HideOnClose());
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    QCOMPARE(storedSetting(fixture), QStringLiteral("1"));

    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(!tray->Icon());
    QVERIFY(!fixture.Form->HideOnClose());
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QCOMPARE(storedSetting(fixture), QStringLiteral("0"));
}

void tst_WindowTray::storedOnStartsTheIcon()
{
    TMainWindowFixture fixture;
    storeSetting(fixture, QStringLiteral("1"));
    {
        const auto tray = startWithTray(fixture);
        QVERIFY(tray->Icon());
        QVERIFY(tray->Item()->isChecked());
        QVERIFY(fixture.Form->HideOnClose());
    }
    // Gone with its object, the window's close is its own again.
    QVERIFY(!fixture.Form->HideOnClose());
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
}

// The tooltip shows the share the window shows, from the moment the icon appears.
void tst_WindowTray::toolTipFollowsTheShare()
{
    TMainWindowFixture fixture;
    fixture.Spend(1, 3);
    storeSetting(fixture, QStringLiteral("1"));
    const auto tray = startWithTray(fixture);
    QCOMPARE(tray->Icon()->toolTip(), QStringLiteral("Quobble: 25 % of the time counted went into waiting"));
    fixture.Spend(2, 0);
    QCOMPARE(tray->Icon()->toolTip(), QStringLiteral("Quobble: 50 % of the time counted went into waiting"));
    QCOMPARE(tray->Icon()->toolTip(), TrayToolTip(fixture.Session->Percent()));
}

void tst_WindowTray::leftClickToggles_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("left click") << QSystemTrayIcon::Trigger << true;
    QTest::newRow("right click") << QSystemTrayIcon::Context << false;
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false;
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << false;
}

// A left click is the menu's "Waiting": the switch and the item's check mark move together, and back again.
void tst_WindowTray::leftClickToggles()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, toggles);
    TMainWindowFixture fixture;
    storeSetting(fixture, QStringLiteral("1"));
    const auto tray = startWithTray(fixture);
    emit tray->Icon()->activated(reason);
    QCOMPARE(fixture.Session->SwitchedOn(), toggles);
    QCOMPARE(fixture.Action("Waiting1")->isChecked(), toggles);
    emit tray->Icon()->activated(reason);
    QVERIFY(!fixture.Session->SwitchedOn());
    QVERIFY(!fixture.Action("Waiting1")->isChecked());
}

// With the icon on, the close button hides the window; the tray's menu then offers it back at the top. Turning the
// icon off while the window is hidden brings the window back: nothing else could.
void tst_WindowTray::closeHidesWhileOn()
{
    TMainWindowFixture fixture(true);
    QVERIFY(fixture.Exposed);
    storeSetting(fixture, QStringLiteral("1"));
    const auto tray = startWithTray(fixture);
    QVERIFY(!tray->ShowWindowItem()->isVisible());
    QVERIFY(!fixture.Form->close());
    QVERIFY(fixture.Form->isHidden());
    QCOMPARE(menuOf(fixture)->actions().first(), tray->ShowWindowItem());
    QVERIFY(tray->ShowWindowItem()->isVisible());
    // Hidden, nothing was saved: the place is written when the program ends.
    QCOMPARE(TIniFile(fixture.IniPath()).ReadString(SettingsSection, QStringLiteral("Left"), QString()), QString());

    tray->ShowWindowItem()->trigger();
    QVERIFY(fixture.Form->isVisible());
    QVERIFY(!tray->ShowWindowItem()->isVisible());

    QVERIFY(!fixture.Form->close());
    QVERIFY(fixture.Form->isHidden());
    tray->Item()->trigger();
    QVERIFY(!tray->Icon());
    QVERIFY(fixture.Form->isVisible());
    QVERIFY(!tray->ShowWindowItem()->isVisible());
}

// The menu's Exit ends the program from a hidden window, and saves as every end does.
void tst_WindowTray::exitEndsWhileHidden()
{
    TMainWindowFixture fixture(true);
    QVERIFY(fixture.Exposed);
    storeSetting(fixture, QStringLiteral("1"));
    const auto tray = startWithTray(fixture);
    QVERIFY(!fixture.Form->close());
    QTimer::singleShot(0, fixture.Action("Exit1"), &QAction::trigger);
    // Should the Exit not end the loop, this does, with a status the check below refuses.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(2); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!TIniFile(fixture.IniPath()).ReadString(SettingsSection, QStringLiteral("Left"), QString()).isEmpty());
}

QTEST_MAIN(tst_WindowTray)
#include "tst_windowtray.moc"
