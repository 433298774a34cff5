// SPDX-License-Identifier: Unlicense
// LaunchQuobble: a command run at once, or the window's module found beside the program, loaded and run.
#include "app/Launch.h"

#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/ReportCommand.h"

#include <QByteArray>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// The module is looked for from the program's own folder, never from the working folder or a search path: what
// loads is what was installed with the program.
int runWindowModule(int& argc, char** argv)
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= ssize_t(sizeof path)) {
        std::fprintf(stderr, "quobble: the program cannot find its own folder to load the window from\n");
        return 1;
    }
    QByteArray folder(path, length);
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

int RunCommandLine(int& argc, char** argv, const std::function<int(int& argc, char** argv)>& runWindow)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.value(1) == u"report")
        return RunReport(arguments.mid(2));
    const TCommandLine command = ParseCommandLine(arguments);
    if (command.Kind == TCommandLine::ckWindow)
        return runWindow(argc, argv);
    return RunCommand(command, argc, argv);
}

int LaunchQuobble(int& argc, char** argv)
{
    return RunCommandLine(argc, argv, runWindowModule);
}
