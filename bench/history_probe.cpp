// SPDX-License-Identifier: Unlicense
// The program's own start with the event-loop probe on the main window, for the history benchmark.
#include "EventLoopProbe.h"
#include "app/Entry.h"

#include <string_view>

int main(int argc, char* argv[])
{
    TEventLoopProbe::ReadCommandLine(argc, argv);
    return RunQuobble(argc, argv, [](const char* step, QWidget* mainWindow) {
        if (mainWindow && std::string_view(step) == "form")
            new TEventLoopProbe(mainWindow);
    });
}
