// The program's own entry sequence with a first-frame probe on the main window; keep it in step with
// app/Quobble.cpp.
#include "FirstFrameProbe.h"
#include "app/Main.h"
#include "dialogs/HelpMe.h"
#include "platform/Display.h"
#include "platform/Icons.h"
#include "platform/SignalWatcher.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    TFirstFrameProbe::ReadCommandLine(argc, argv);

    PreferX11Platform();
    PreferPlainX11Images();
    if (!HasGraphicalDisplay()) {
        std::fputs("bench_quobble_probe needs a graphical display.\n", stderr);
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quobble"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Quobble"));
    QApplication::setWindowIcon(MainIcon());
    TFirstFrameProbe::Mark("app");

    TSignalWatcher signalWatcher;

    TFormMain FormMain;
    TFormHelpMe FormHelpMe(&FormMain);
    FormMain.SetHelpDialog(&FormHelpMe);
    TFirstFrameProbe::Mark("form");
    TFirstFrameProbe probe(&FormMain);
    FormMain.show();
    TFirstFrameProbe::Mark("show");

    QObject::connect(&signalWatcher, &TSignalWatcher::TerminationRequested, &FormMain, &QWidget::close);

    return QApplication::exec();
}
