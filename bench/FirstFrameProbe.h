// SPDX-License-Identifier: Unlicense
// TFirstFrameProbe: when a window's first frame reached the screen, and the memory the process used, for the
// benchmarks.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QWidget;

// Watches one top-level widget from outside and reports how long the process took to put its first frame on
// the screen, so the benchmarks can time the real window without benchmark code in the program itself.
class TFirstFrameProbe : public QObject
{
    Q_OBJECT

public:
    // Reads --t0=SECONDS.MICROS (the launcher's wall clock just before exec, as bash's EPOCHREALTIME prints it),
    // --quit-on-first-frame and --memory-after=MS (MS milliseconds after the first frame, report the process's
    // resident and proportional set sizes, then close) from the command line, and takes them out of it; call it
    // first thing in main().
    static void ReadCommandLine(int& argc, char* argv[]);

    // Notes a start-up step with the time since t0, for the report that is printed on the first frame.
    static void Mark(const char* step);

    // Starts watching; the application object and the widget must exist.
    explicit TFirstFrameProbe(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frameDone();
    void reportMemoryAndClose();

    QWidget* FWindow = nullptr;
    bool FExposed = false;
};
