// SPDX-License-Identifier: Unlicense
// The main window's settings file: what a start reads, what a close writes, and a close that cannot write.
#include "app/Main.h"
#include "support/MainWindowFixture.h"
#include "support/ModalHelper.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunWritesTheDesign();
    void startReads_data();
    void startReads();
    void changesAreSavedOnClose();
    void exitWritesLikeTheCloseBox();
    void failedWriteKeepsTheWindowOpen();

private:
    void writeIni(const QByteArray& content) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(F->IniPath()).path()));
        writeBytes(F->IniPath(), content);
    }

    std::unique_ptr<TMainWindowFixture> F;
    std::unique_ptr<TMessageBoxCatcher> FErrors;
};

void tst_Settings::init()
{
    F = std::make_unique<TMainWindowFixture>();
    // The fixture's own window has read no file; each test starts its windows after writing what it needs.
    F->Form.reset();
    FErrors = std::make_unique<TMessageBoxCatcher>();
}

void tst_Settings::cleanup()
{
    FErrors.reset();
    F.reset();
}

void tst_Settings::firstRunWritesTheDesign()
{
    QVERIFY(!QFile::exists(F->IniPath()));
    auto form = F->NewForm();
    QCOMPARE(form->pos(), QPoint(432, 343));
    QCOMPARE(form->Session().Limit(), 50);
    QVERIFY(form->HintSetting());
    QVERIFY(form->findChild<QAction*>(QStringLiteral("N501"))->isChecked());
    QVERIFY(form->close());
    QCOMPARE(readBytes(F->IniPath()), FreshSettingsFile);
    QVERIFY(FErrors->Shown.isEmpty());
}

void tst_Settings::startReads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("hint");

    const QPoint design(432, 343);
    QTest::newRow("stored values") << QByteArray("[Settings]\nLeft=100\nTop=120\nLimit=70\nShowHint=0\n")
                                   << QPoint(100, 120) << 70 << false;
    // Where the whole window fits on the screen, it opens wholly on it: moved right by the least distance.
    QTest::newRow("partly off the left edge")
        << QByteArray("[Settings]\nLeft=-50\nTop=10\n") << QPoint(0, 10) << 50 << true;
    QTest::newRow("wholly off every screen")
        << QByteArray("[Settings]\nLeft=30000\nTop=30000\n") << design << 50 << true;
    QTest::newRow("absurdly far right and down")
        << QByteArray("[Settings]\nLeft=2147483600\nTop=2147483600\n") << design << 50 << true;
    QTest::newRow("absurdly far left and up")
        << QByteArray("[Settings]\nLeft=-2147483648\nTop=-2147483600\n") << design << 50 << true;
    // A tool window has no taskbar entry: where its caption bar cannot be taken with the pointer it could never be
    // fetched back.
    QTest::newRow("one pixel on the screen") << QByteArray("[Settings]\nLeft=-166\nTop=-96\n") << design << 50 << true;
    QTest::newRow("wholly above the screen") << QByteArray("[Settings]\nLeft=10\nTop=-5000\n") << design << 50 << true;
    QTest::newRow("limit between steps") << QByteArray("[Settings]\nLimit=55\n") << design << 60 << true;
    QTest::newRow("limit below the steps") << QByteArray("[Settings]\nLimit=5\n") << design << 10 << true;
    QTest::newRow("limit above the steps") << QByteArray("[Settings]\nLimit=95\n") << design << 90 << true;
    QTest::newRow("limit zero") << QByteArray("[Settings]\nLimit=0\n") << design << 10 << true;
    // The rules of the text are the settings text's own (tst_initext); one hand-edited file shows that a start reads
    // through them: names in any case, blanks, CR LF, a hexadecimal limit, any non-zero hint as true.
    QTest::newRow("hand-edited") << QByteArray("[settings]\r\n  LEFT = 200 \r\nlimit=0x14\r\nShowHint=2\r\n")
                                 << QPoint(200, 343) << 20 << true;
}

void tst_Settings::startReads()
{
    QFETCH(QByteArray, content);
    QFETCH(QPoint, position);
    QFETCH(int, limit);
    QFETCH(bool, hint);
    writeIni(content);
    auto form = F->NewForm();
    QCOMPARE(form->pos(), position);
    QCOMPARE(form->Session().Limit(), limit);
    QCOMPARE(form->HintSetting(), hint);
    int checked = 0;
    for (int percent = 10; percent <= 90; percent += 10) {
        const auto* item = form->findChild<QAction*>(QStringLiteral("N%1").arg(percent * 10 + 1));
        if (item->isChecked()) {
            ++checked;
            QCOMPARE(percent, limit);
        }
    }
    QCOMPARE(checked, 1);
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("ShowHint1"))->isChecked(), hint);
}

void tst_Settings::changesAreSavedOnClose()
{
    writeIni("; kept as it is\n[Other]\nx=1\n\n[Settings]\nLimit=55\n");
    auto form = F->NewForm();
    form->findChild<QAction*>(QStringLiteral("ShowHint1"))->trigger();
    form->findChild<QAction*>(QStringLiteral("N801"))->trigger();
    form->move(150, 160);
    QVERIFY(form->close());
    QCOMPARE(readBytes(F->IniPath()),
             QByteArray("; kept as it is\n[Other]\nx=1\n\n[Settings]\nLimit=80\nLeft=150\nTop=160\n"
                        "ShowHint=0\nYes that is a great software=Developped by Orvalin\n"));

    // The next start sees what was saved.
    auto next = F->NewForm();
    QCOMPARE(next->pos(), QPoint(150, 160));
    QCOMPARE(next->Session().Limit(), 80);
    QVERIFY(!next->HintSetting());
}

void tst_Settings::exitWritesLikeTheCloseBox()
{
    auto form = F->NewForm();
    form->show();
    form->findChild<QAction*>(QStringLiteral("Exit1"))->trigger();
    QVERIFY(form->isHidden());
    QCOMPARE(readBytes(F->IniPath()), FreshSettingsFile);
}

// A close that cannot write shows why, does not complete, and a later close writes everything.
void tst_Settings::failedWriteKeepsTheWindowOpen()
{
    // A plain file where the settings folder belongs: no permission bits involved, so it fails as root too.
    QFile blocker(QFileInfo(F->IniPath()).path());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto form = F->NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    // The path, and why: a folder cannot be made where a file is.
    QCOMPARE(FErrors->Texts(),
             QStringList {QStringLiteral("Unable to write to %1: Not a directory").arg(F->IniPath())});
    QCOMPARE(FErrors->Shown.first().Parent.data(),
             static_cast<QWidget*>(form.get())); // above the window, not hidden behind it

    // Still counting after the failed close.
    F->Now += 1000;
    form->Session().Start();
    QTRY_VERIFY_WITH_TIMEOUT(form->Session().TotalSeconds() >= 1, 2500);

    QVERIFY(QFile::remove(blocker.fileName()));
    QVERIFY(form->close());
    QVERIFY(form->isHidden());
    QCOMPARE(readBytes(F->IniPath()), FreshSettingsFile);
    QCOMPARE(FErrors->Shown.size(), 1);
}

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
