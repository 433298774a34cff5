// SPDX-License-Identifier: Unlicense
// LaunchQuobble: a command run at once, the window of this session brought to the front, or the window's module found
// beside the program, loaded and run.
#include "app/Launch.h"

#include "app/BusNames.h"
#include "app/CommandLine.h"
#include "app/CommandOutput.h"
#include "app/SessionBus.h"
#include "platform/WindowMark.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// The module is looked for from the program's own folder, never from the working folder or a search path: what
// loads is what was installed with the program.
int runWindowModule(int& argc, char** argv)
{
    QByteArray folder = OwnProgramPath();
    if (folder.isEmpty()) {
        std::fprintf(stderr, "quobble: the program cannot find its own folder to load the window from\n");
        return 1;
    }
    folder.truncate(folder.lastIndexOf('/') + 1);
    for (const char* relative : {QUOBBLE_WINDOW_MODULE, "quobble-window.so"}) {
        const QByteArray module = folder + relative;
        if (::access(module.constData(), F_OK) != 0)
            continue;
        void* handle = ::dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
        int (*runWindow)(int*, char**) = nullptr;
        if (handle)
            *reinterpret_cast<void**>(&runWindow) = ::dlsym(handle, "QuobbleRunWindow");
        if (!runWindow) {
            std::fprintf(stderr, "quobble: the window cannot be loaded: %s\n", ::dlerror());
            return 1;
        }
        return runWindow(&argc, argv);
    }
    std::fprintf(stderr, "quobble: the window is not installed: no %s%s\n", folder.constData(), QUOBBLE_WINDOW_MODULE);
    return 1;
}

} // namespace

bool ActivateRunningWindow(int& argc, char** argv)
{
    // Where no window holds its mark, none runs: the first start of a session asks no bus and costs nothing more.
    const QByteArray address = SessionBusAddress();
    if (address.isEmpty() || !TWindowMark::Held(address))
        return false;
    // A connection of its own, on the address the window would take, and gone before the window's start makes its
    // own: nothing of it is left in the process when the window starts after all.
    const QString name = QStringLiteral("quobble-launch");
    bool activated = false;
    QCoreApplication application(argc, argv);
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(address), name);
        if (bus.isConnected() && bus.interface()->isServiceRegistered(BusServiceName).value()) {
            QDBusMessage activate = QDBusMessage::createMethodCall(BusServiceName, BusObjectPath,
                                                                   QStringLiteral("org.freedesktop.Application"),
                                                                   QStringLiteral("Activate"));
            activate << QVariantMap();
            activated = bus.call(activate, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return activated;
}

int RunCommandLine(int& argc, char** argv, const std::function<int(int& argc, char** argv)>& runWindow)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine line = ParseCommandLine(arguments);
    if (line.Answered) {
        Print(line.ExitCode == 0 ? stdout : stderr, line.Text);
        return line.ExitCode;
    }
    if (line.Which)
        return line.Which->Run(line, argc, argv);
    return ActivateRunningWindow(argc, argv) ? 0 : runWindow(argc, argv);
}

int LaunchQuobble(int& argc, char** argv)
{
    return RunCommandLine(argc, argv, runWindowModule);
}
