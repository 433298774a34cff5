// SPDX-License-Identifier: Unlicense
// RunWindow: the window's start; RunQuobble: the command line read, then the command or the window.
#include "app/Entry.h"

#include "app/BusNames.h"
#include "app/CommandLine.h"
#include "app/Launch.h"
#include "app/Main.h"
#include "app/SessionBus.h"
#include "app/WaitService.h"
#include "app/WindowMetrics.h"
#include "app/WindowNotice.h"
#include "app/WindowTray.h"
#include "dialogs/HelpMe.h"
#include "platform/Display.h"
#include "platform/Icons.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "platform/SignalWatcher.h"
#include "platform/WindowMark.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>

int RunWindow(int& argc, char** argv, const TStartupStep& step)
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

    // Qt's parts connect to the session bus as the application object starts (the screen readers' bridge among
    // them): on the session's bus, or on none, never on one libdbus would start for this program alone.
    TSessionBus session;
    QApplication application(argc, argv);
    // Qt has taken its own options (-platform and the like) out; anything else is not the window's.
    if (const QStringList rest = QApplication::arguments().mid(1); !rest.isEmpty()) {
        std::fprintf(stderr, "quobble: unknown argument '%s'\nTry 'quobble --help'.\n", qPrintable(rest.first()));
        return UsageError;
    }
    QApplication::setApplicationName(QStringLiteral("Quobble"));
    // Lets the desktop match the window to its menu entry and icon (the Wayland app id, the X11 desktop-file hint).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Quobble"));
    QApplication::setWindowIcon(MainIcon());
    // Links and Open Folder run xdg-open themselves: Qt would start it too, but report success whatever it answered,
    // and let what it writes spill into the terminal Quobble was started from.
    UseOpener(QStringLiteral("xdg-open"));
    reached("app", nullptr);

    // Watch for termination signals from the start; one that arrives before the window exists waits in the pipe.
    TSignalWatcher signalWatcher;

    TWaitingSession waiting;
    // One window per session: where one already has the bus name (started at the same moment as this one), it comes
    // to the front and this start ends before it builds a window. Without a session bus every start has its window.
    const QDBusConnection bus = session.Connection();
    TWaitService service(waiting, bus);
    if (bus.isConnected() && !service.Register()) {
        QDBusMessage activate = QDBusMessage::createMethodCall(
            BusServiceName, BusObjectPath, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
        activate << QVariantMap();
        if (bus.call(activate, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage)
            return 0;
        std::fprintf(stderr, "quobble: another Quobble window runs in this session but does not answer\n");
        return 1;
    }
    // Tells the next start, before it asks the bus, that a window runs here.
    const TWindowMark mark(SessionBusAddress());
    TFormMain FormMain(waiting);
    QObject::connect(&service, &TWaitService::ActivationAsked, &FormMain, &TFormMain::Activate);
    // Hidden until "Help..." asks for it; a child of the main window so it stays above that always-on-top window.
    TFormHelpMe FormHelpMe(&FormMain);
    FormMain.SetHelpDialog(&FormHelpMe);
    const std::unique_ptr<QObject> metrics = StartMetricsTextfile(waiting, SettingsFilePath());
    const std::unique_ptr<QObject> notice = StartLimitNotice(FormMain, SettingsFilePath(), bus);
    const std::unique_ptr<TWindowTray> tray = StartWindowTray(FormMain, SettingsFilePath());
    reached("form", &FormMain);
    FormMain.show();
    reached("show", &FormMain);

    QObject::connect(&signalWatcher, &TSignalWatcher::Caught, &FormMain, &TFormMain::CloseFromSignal);
    waiting.Start();

    return QApplication::exec();
}

int RunQuobble(int& argc, char** argv, const TStartupStep& step)
{
    return RunCommandLine(argc, argv,
                          [&](int& windowArgc, char** windowArgv) { return RunWindow(windowArgc, windowArgv, step); });
}
