// SPDX-License-Identifier: Unlicense
// TEventLoopProbe: how long the main window's event loop stalls, how long History takes to open and Exit to end, for
// the history benchmark.
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

// Watches the real main window from outside, without hooks in the program: a 5 ms timer on the window's thread notes
// the longest gap between its beats (a stall of the event loop: a save, a read, a repaint that holds it; only with
// --close-after, whose report gives it, as the beats cost CPU of their own), the
// History item of the window's own menu is triggered as a user's choice does it and the time to the dialog's first
// painted frame is taken, and the window is closed the way a user closes it. Prints "name=value" pairs.
class TEventLoopProbe : public QObject
{
    Q_OBJECT

public:
    // Reads --open-history-after=MS, --close-after=MS and --measure-from=MS (the stalls before it are not counted),
    // all from the first frame, and takes them out of the command line; call it first thing in main().
    static void ReadCommandLine(int& argc, char* argv[]);

    explicit TEventLoopProbe(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void beat();
    void openHistory();
    void historyPainted();
    void report();

    QWidget* FWindow;
    QElapsedTimer FClock;
    qint64 FLastBeat = -1;
    qint64 FLongest = 0;
    qint64 FLongestAt = 0;
    qint64 FOpenStart = -1; // while History's first frame is awaited
    qint64 FOpenTriggered = -1;
    bool FStarted = false;
    bool FFreeAfterOpen = false;
    QObject* FHistory = nullptr;
};
