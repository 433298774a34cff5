// SPDX-License-Identifier: Unlicense
// The program's own start with a first-frame probe on the main window.
#include "FirstFrameProbe.h"
#include "app/Entry.h"

#include <string_view>

int main(int argc, char* argv[])
{
    TFirstFrameProbe::ReadCommandLine(argc, argv);
    return RunQuobble(argc, argv, [](const char* step, QWidget* mainWindow) {
        TFirstFrameProbe::Mark(step);
        if (mainWindow && std::string_view(step) == "form")
            new TFirstFrameProbe(mainWindow);
    });
}
