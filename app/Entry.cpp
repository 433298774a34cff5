// SPDX-License-Identifier: GPL-3.0-or-later
// RunQuobble: the display check, the application object, the main window and the hidden help dialog, the message
// loop and the termination signals.
#include "app/Entry.h"

#include "app/Main.h"
#include "dialogs/HelpMe.h"
#include "platform/Display.h"
#include "platform/Icons.h"
#include "platform/SignalWatcher.h"

#include <QApplication>
#include <cstdio>

int RunQuobble(int& argc, char** argv, const TStartupStep& step)
{
    const auto reached = [&](const char* name, QWidget* mainWindow) {
        if (step)
            step(name, mainWindow);
    };

    if (const QString problem = ChooseDisplay(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    PreferPlainX11Images();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quobble"));
    // Lets the desktop match the window to its menu entry and icon (the Wayland app id, the X11 desktop-file hint).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Quobble"));
    QApplication::setWindowIcon(MainIcon());
    reached("app", nullptr);

    // Watch for termination signals from the start; one that arrives before the window exists waits in the pipe.
    TSignalWatcher signalWatcher;

    TFormMain FormMain;
    // Hidden until "Help..." asks for it; a child of the main window so it stays above that always-on-top window.
    TFormHelpMe FormHelpMe(&FormMain);
    FormMain.SetHelpDialog(&FormHelpMe);
    reached("form", &FormMain);
    FormMain.show();
    reached("show", &FormMain);

    QObject::connect(&signalWatcher, &TSignalWatcher::TerminationRequested, &FormMain, &TFormMain::CloseFromSignal);

    return QApplication::exec();
}
