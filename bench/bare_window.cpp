// SPDX-License-Identifier: Unlicense
// The baseline: the least a Qt program needs to show a tool window of the main window's size.
#include "FirstFrameProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    TFirstFrameProbe::ReadCommandLine(argc, argv);

    QApplication application(argc, argv);
    TFirstFrameProbe::Mark("app");

    QWidget window;
    window.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Changing the flags of a parentless tool window clears this; without it closing would not end the program.
    window.setAttribute(Qt::WA_QuitOnClose, true);
    window.setFixedSize(167, 97);
    TFirstFrameProbe::Mark("form");
    TFirstFrameProbe probe(&window);
    window.show();
    TFirstFrameProbe::Mark("show");

    return QApplication::exec();
}
