// SPDX-License-Identifier: Unlicense
// The program's start as the executable runs it, in this process: what exists at each step and what "Help..."
// opens.
#include "app/Entry.h"
#include "app/Main.h"
#include "dialogs/HelpMe.h"
#include "support/ModalHelper.h"
#include "support/UserFolders.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void helpOpensTheDialogMadeAtStart();
};

// The help dialog exists, hidden, before the main window shows; "Help..." shows that very dialog, modally, every
// time; Exit then ends the program with status 0.
void tst_Startup::helpOpensTheDialogMadeAtStart()
{
    const TUserFolders folders;

    QStringList steps;
    QPointer<TFormHelpMe> madeAtStart;
    QList<bool> shownWasMadeAtStart;
    bool titled = false;
    const auto step = [&](const char* name, QWidget* mainWindow) {
        steps << QLatin1String(name);
        if (steps.last() == QStringLiteral("form")) {
            madeAtStart = mainWindow->findChild<TFormHelpMe*>();
            QVERIFY(madeAtStart);
            QVERIFY(madeAtStart->isHidden());
        }
        if (steps.last() != QStringLiteral("show"))
            return;
        titled = QApplication::applicationName() == QStringLiteral("Quobble")
            && QGuiApplication::desktopFileName() == QStringLiteral("org.example.Quobble")
            && !QApplication::windowIcon().isNull() && mainWindow->windowTitle() == QStringLiteral("Quobble");
        QAction* help = mainWindow->findChild<QAction*>(QStringLiteral("Help1"));
        QAction* exit = mainWindow->findChild<QAction*>(QStringLiteral("Exit1"));
        QTimer::singleShot(0, mainWindow, [&, help, exit] {
            for (int i = 0; i < 2; ++i) {
                whenModal([&](QWidget* modal) {
                    shownWasMadeAtStart << (madeAtStart && modal == madeAtStart.data());
                    modal->close();
                });
                help->trigger();
            }
            exit->trigger();
        });
    };

    int argc = 1;
    char name[] = "quobble";
    char* argv[] = {name, nullptr};
    QCOMPARE(RunQuobble(argc, argv, step), 0);

    QCOMPARE(steps, (QStringList {"app", "form", "show"}));
    QVERIFY(titled);
    QCOMPARE(shownWasMadeAtStart, (QList<bool> {true, true}));
    QVERIFY(madeAtStart.isNull()); // gone with the main window that owned it
}

QTEST_APPLESS_MAIN(tst_Startup)
#include "tst_startup.moc"
