// SPDX-License-Identifier: Unlicense
// What the window adds for the desktop beyond itself: the menu item of the notification at the limit and its
// setting, and the metrics textfile the settings may name.
#include "app/WindowMetrics.h"
#include "app/WindowNotice.h"
#include "core/IniFile.h"
#include "core/Metrics.h"
#include "support/MainWindowFixture.h"
#include "support/TestFiles.h"

#include <QDBusConnection>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

class tst_WindowOutputs : public QObject
{
    Q_OBJECT

private slots:
    void noticeItem();
    void noticeItemReadsTheSetting();
    void textfileOnlyWhenNamed_data();
    void textfileOnlyWhenNamed();
};

// The item follows "Show Hint", is on by default, and a click turns the setting off in the file at once.
void tst_WindowOutputs::noticeItem()
{
    TMainWindowFixture fixture;
    const auto notice = StartLimitNotice(*fixture.Form, fixture.IniPath(), QDBusConnection(QString()));
    QAction* item = fixture.Action("NotifyAtLimit1");
    QVERIFY(item);
    QVERIFY(item->isCheckable());
    QVERIFY(item->isChecked());
    const QList<QAction*> items = fixture.Form->findChild<QMenu*>(QStringLiteral("PopupMenu1"))->actions();
    QCOMPARE(items.indexOf(item), items.indexOf(fixture.Action("ShowHint1")) + 1);

    item->trigger();
    QVERIFY(!item->isChecked());
    QCOMPARE(TIniFile(fixture.IniPath()).ReadString(QStringLiteral("Settings"), NotifyAtLimitKey, QString()),
             QStringLiteral("0"));
    item->trigger();
    QCOMPARE(TIniFile(fixture.IniPath()).ReadString(QStringLiteral("Settings"), NotifyAtLimitKey, QString()),
             QStringLiteral("1"));
}

void tst_WindowOutputs::noticeItemReadsTheSetting()
{
    TMainWindowFixture fixture;
    TIniFile(fixture.IniPath()).WriteString(QStringLiteral("Settings"), NotifyAtLimitKey, QStringLiteral("0"));
    const auto notice = StartLimitNotice(*fixture.Form, fixture.IniPath(), QDBusConnection(QString()));
    QVERIFY(!fixture.Action("NotifyAtLimit1")->isChecked());
}

void tst_WindowOutputs::textfileOnlyWhenNamed_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");
    QTest::newRow("unset") << QString() << false;
    QTest::newRow("relative") << "textfile" << false;
    QTest::newRow("absolute") << "@" << true;
    QTest::newRow("absolute, spaces around") << " @ " << true;
}

// The folder is written at the start when the settings name it by an absolute path, and nothing is done otherwise.
void tst_WindowOutputs::textfileOnlyWhenNamed()
{
    QFETCH(QString, value);
    QFETCH(bool, written);
    TMainWindowFixture fixture;
    QTemporaryDir textfile;
    if (!value.isNull())
        TIniFile(fixture.IniPath())
            .WriteString(QStringLiteral("Settings"), MetricsTextfileDirKey, value.replace(u'@', textfile.path()));
    const QString file = textfile.filePath(MetricsTextfileName);
    auto metrics = StartMetricsTextfile(*fixture.Session, fixture.IniPath());
    QCOMPARE(bool(metrics), written);
    metrics.reset();
    QCOMPARE(QFileInfo::exists(file), written);
    if (written)
        QVERIFY(readBytes(file).contains("\nquobble_waiting 0\n"));
}

QTEST_MAIN(tst_WindowOutputs)
#include "tst_windowoutputs.moc"
