// SPDX-License-Identifier: GPL-3.0-or-later
// The history file as the program keeps it: saved and read back, two running copies adding up, lines it cannot read
// kept, a file it cannot write or read said once while counting goes on; and the main window feeding it.
#include "core/HistoryStore.h"
#include "dialogs/HistoryDialog.h"
#include "platform/LockedFile.h"
#include "support/MainWindowFixture.h"
#include "support/ModalHelper.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class tst_HistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void saveAndReadBack();
    void twoRunningCopiesBothAdd();
    void foreignLinesKept();
    void unwritableKeepsTheFigures_data();
    void unwritableKeepsTheFigures();
    void windowRecordsWhatHappened();
    void windowSavesEveryMinute();
    void windowSaysAFailureOnce();
    void historyDialogIsOneInstance();
};

namespace {

const QDateTime Noon(QDate(2026, 12, 16), QTime(12, 0));

THistoryStore::TWallClock fixedAt(const QDateTime& when)
{
    return [when] {
        return when;
    };
}

// seconds counted by a tick at the store's now, all of them wasted or none.
void countSeconds(THistoryStore& store, qint64 seconds, bool wasted)
{
    TWaitingUnion::TTick tick {seconds, 0, {}, {}};
    for (qint64 back = seconds - 1; wasted && back >= 0; --back)
        tick.WastedEndsMs.append(-back * 1000);
    store.CountTick(tick, 0);
}

QList<THistoryDialog*> historyDialogs()
{
    QList<THistoryDialog*> dialogs;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* dialog = qobject_cast<THistoryDialog*>(window))
            dialogs << dialog;
    }
    return dialogs;
}

} // namespace

void tst_HistoryStore::saveAndReadBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("missing/Quobble/history.csv"));
    THistoryStore store(path, fixedAt(Noon));
    countSeconds(store, 30, true);
    countSeconds(store, 10, false);
    store.CountClick();
    QVERIFY(!QFile::exists(path)); // nothing is written before a save
    QVERIFY(store.Save());
    QCOMPARE(readBytes(path), HistoryHeader + "2026-12-16,30,40,1\n");
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));

    // Saved figures are not added a second time; new ones are.
    QVERIFY(store.Save());
    countSeconds(store, 5, false);
    QCOMPARE(store.Days(), (THistoryDays {{Noon.date(), {30, 45, 1}}}));
    QVERIFY(store.Save());
    QCOMPARE(readBytes(path), HistoryHeader + "2026-12-16,30,45,1\n");
    QCOMPARE(THistoryStore(path).Days(), (THistoryDays {{Noon.date(), {30, 45, 1}}}));
}

// Each copy adds its own unsaved seconds to what the file holds when it saves, so neither overwrites the other's.
void tst_HistoryStore::twoRunningCopiesBothAdd()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.csv"));
    THistoryStore first(path, fixedAt(Noon));
    THistoryStore second(path, fixedAt(Noon.addDays(1)));
    countSeconds(first, 60, true);
    countSeconds(second, 100, false);
    QVERIFY(first.Save());
    QVERIFY(second.Save());
    countSeconds(first, 40, false);
    QVERIFY(first.Save());
    QCOMPARE(readBytes(path), HistoryHeader + "2026-12-16,60,100,0\n2026-12-17,0,100,0\n");
    // Each shows what the other saved once it reads the file again.
    second.Reread();
    QCOMPARE(second.Days().value(Noon.date()).Total, 100);
}

void tst_HistoryStore::foreignLinesKept()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.csv"));
    writeBytes(path, HistoryHeader + "2026-12-16,1,2,3\nmy notes, not figures\n2026-12-1");
    THistoryStore store(path, fixedAt(Noon));
    countSeconds(store, 8, false);
    QVERIFY(store.Save());
    QCOMPARE(readBytes(path), HistoryHeader + "2026-12-16,1,10,3\nmy notes, not figures\n2026-12-1\n");
}

void tst_HistoryStore::unwritableKeepsTheFigures_data()
{
    QTest::addColumn<QString>("blocker"); // what stands where the file or its folder belongs
    QTest::newRow("a file where the folder belongs") << "folder";
    QTest::newRow("a folder where the file belongs") << "file";
    QTest::newRow("a file too large to read") << "huge";
}

// A save that fails leaves the file as it was and keeps this run's figures for the next save.
void tst_HistoryStore::unwritableKeepsTheFigures()
{
    QFETCH(QString, blocker);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Quobble/history.csv"));
    if (blocker == QStringLiteral("folder"))
        writeBytes(folder.filePath(QStringLiteral("Quobble")), "not a folder");
    else if (blocker == QStringLiteral("file"))
        QVERIFY(QDir().mkpath(path));
    else {
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("Quobble"))));
        writeSparse(path, HistoryHeader, TLockedFile::MaxSize + 1);
    }

    THistoryStore store(path, fixedAt(Noon));
    countSeconds(store, 20, true);
    QVERIFY(!store.Save());
    if (blocker == QStringLiteral("huge"))
        QCOMPARE(QFileInfo(path).size(), TLockedFile::MaxSize + 1);
    QCOMPARE(store.Days().value(Noon.date()), (TDayFigures {20, 20, 0}));

    // Once the way is clear the next save writes everything.
    if (blocker == QStringLiteral("folder"))
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("Quobble"))));
    else if (blocker == QStringLiteral("file"))
        QVERIFY(QDir(path).removeRecursively());
    else
        QVERIFY(QFile::remove(path));
    countSeconds(store, 1, false);
    QVERIFY(store.Save());
    QCOMPARE(readBytes(path), HistoryHeader + "2026-12-16,20,21,0\n");
}

// What the window counts goes into the record, held seconds as wasted; resets clear the window, not the record;
// the close saves the rest.
void tst_HistoryStore::windowRecordsWhatHappened()
{
    TMainWindowFixture f;
    f.Spend(3, 2);
    QTest::mouseClick(f.Button, Qt::LeftButton, Qt::ShiftModifier); // resets both counters of the window
    QTest::mouseClick(f.Button, Qt::LeftButton, Qt::ControlModifier);
    f.Tick(4);
    QCOMPARE(f.Form->TotalSeconds(), 4);
    QVERIFY(!QFile::exists(f.HistoryPath()));
    QVERIFY(f.Form->close());
    QCOMPARE(readBytes(f.HistoryPath()), HistoryHeader + "2026-12-16,3,9,3\n");
    QVERIFY(QFile::exists(f.IniPath()));
}

// At least once a minute while running, so a crash loses at most the last minute.
void tst_HistoryStore::windowSavesEveryMinute()
{
    TMainWindowFixture f;
    f.Press();
    for (int second = 0; second < 59; ++second)
        f.Tick();
    QVERIFY(!QFile::exists(f.HistoryPath()));
    f.Tick();
    QCOMPARE(readBytes(f.HistoryPath()), HistoryHeader + "2026-12-16,60,60,0\n");
    f.Release();
    for (int second = 0; second < 60; ++second)
        f.Tick();
    QCOMPARE(readBytes(f.HistoryPath()), HistoryHeader + "2026-12-16,60,120,1\n");
}

// A history that cannot be written is said once a run; the window keeps counting and still closes, and its
// settings are written.
void tst_HistoryStore::windowSaysAFailureOnce()
{
    TMainWindowFixture f(true);
    TMessageBoxCatcher boxes;
    const QString folder = QFileInfo(f.HistoryPath()).path();
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    writeBytes(folder, "a file where the folder belongs");
    for (int second = 0; second < 150; ++second)
        f.Tick();
    QCOMPARE(boxes.Texts(), QStringList {QStringLiteral("Unable to write to ") + f.HistoryPath()});
    QCOMPARE(f.Form->TotalSeconds(), 150);
    QVERIFY(f.Form->close());
    QCOMPARE(boxes.Shown.size(), 1);
    QCOMPARE(readBytes(f.IniPath()), FreshSettingsFile);
}

// "History..." opens one dialog beside the window; choosing it again brings the same one forward; while shown it
// follows the counting.
void tst_HistoryStore::historyDialogIsOneInstance()
{
    TMainWindowFixture f(true);
    f.Tick(5);
    // Where the screen has room beside the window (Qt would centre the dialog over it and hide it).
    f.Form->move(600, 100);
    f.Action("History1")->trigger();
    QList<THistoryDialog*> dialogs = historyDialogs();
    QCOMPARE(dialogs.size(), 1);
    THistoryDialog* dialog = dialogs.first();
    // A window of its own, which the window manager does not keep above the always-on-top main window.
    QVERIFY(!dialog->parentWidget());
    QVERIFY(dialog->isWindow());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY2(!dialog->frameGeometry().intersects(f.Form->frameGeometry()),
             qPrintable(QStringLiteral("the dialog at %1,%2 %3x%4 covers the window")
                            .arg(dialog->x())
                            .arg(dialog->y())
                            .arg(dialog->width())
                            .arg(dialog->height())));
    auto* today = dialog->findChild<QLabel*>(QStringLiteral("Today Total"));
    QCOMPARE(today->text(), QStringLiteral("00h 00m 05s"));
    f.Tick();
    QCOMPARE(today->text(), QStringLiteral("00h 00m 06s"));

    // Moved by the person and closed, it comes back where they left it.
    dialog->move(10, 20);
    dialog->close();
    f.Tick();
    QCOMPARE(today->text(), QStringLiteral("00h 00m 06s")); // no work while closed
    f.Action("History1")->trigger();
    f.Action("History1")->trigger();
    QCOMPARE(historyDialogs(), QList<THistoryDialog*> {dialog});
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->pos(), QPoint(10, 20));
    QCOMPARE(today->text(), QStringLiteral("00h 00m 07s"));

    // Choosing where to export blocks the History window only: the main window's button still takes a press.
    bool held = false;
    whenModal([&](QWidget* chooser) {
        QVERIFY(qobject_cast<QFileDialog*>(chooser));
        QCOMPARE(chooser->windowModality(), Qt::WindowModal);
        // As a person would: once the chooser is there, a press on the main window's button.
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        const QPoint at = f.Button->mapTo(f.Form.get(), f.Button->rect().center());
        QTest::mousePress(f.Form->windowHandle(), Qt::LeftButton, {}, at);
        held = f.Form->Waiting();
        QTest::mouseRelease(f.Form->windowHandle(), Qt::LeftButton, {}, at);
        chooser->close();
    });
    dialog->findChild<QPushButton*>(QStringLiteral("ExportButton"))->click();
    QTRY_VERIFY(held);
    // Closing the main window takes the program down with the History window still open.
    QVERIFY(!dialog->testAttribute(Qt::WA_QuitOnClose));
}

QTEST_MAIN(tst_HistoryStore)
#include "tst_historystore.moc"
