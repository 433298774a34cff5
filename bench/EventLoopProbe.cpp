// SPDX-License-Identifier: Unlicense
// TEventLoopProbe: the beat timer, the History item triggered and its first frame, the report and the close.
#include "EventLoopProbe.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int BeatMs = 5;
int OpenHistoryAfterMs = -1;
int CloseAfterMs = -1;
int MeasureFromMs = 0;

long long epochMicros()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

void TEventLoopProbe::ReadCommandLine(int& argc, char* argv[])
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--open-history-after=", 21) == 0)
            OpenHistoryAfterMs = std::atoi(argv[i] + 21);
        else if (std::strncmp(argv[i], "--close-after=", 14) == 0)
            CloseAfterMs = std::atoi(argv[i] + 14);
        else if (std::strncmp(argv[i], "--measure-from=", 15) == 0)
            MeasureFromMs = std::atoi(argv[i] + 15);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

TEventLoopProbe::TEventLoopProbe(QWidget* window) : QObject(window), FWindow(window)
{
    // The window is shown once its first expose has been handled.
    qApp->installEventFilter(this);
}

bool TEventLoopProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && !FStarted && watched == FWindow->windowHandle()
        && FWindow->windowHandle()->isExposed()) {
        FStarted = true;
        QMetaObject::invokeMethod(this, &TEventLoopProbe::start, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Expose && FOpenStart >= 0 && FHistory && watched == FHistory) {
        // Qt paints and flushes the dialog while it handles this event; a queued call runs right after.
        QMetaObject::invokeMethod(this, &TEventLoopProbe::historyPainted, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TEventLoopProbe::start()
{
    FClock.start();
    // The beats cost CPU of their own: only where stalls are measured, not where the window's CPU is.
    if (CloseAfterMs >= 0) {
        auto* beats = new QTimer(this);
        beats->setTimerType(Qt::PreciseTimer);
        connect(beats, &QTimer::timeout, this, &TEventLoopProbe::beat);
        beats->start(BeatMs);
    }
    if (OpenHistoryAfterMs >= 0)
        QTimer::singleShot(OpenHistoryAfterMs, this, &TEventLoopProbe::openHistory);
    if (CloseAfterMs >= 0)
        QTimer::singleShot(CloseAfterMs, this, &TEventLoopProbe::report);
}

void TEventLoopProbe::beat()
{
    const qint64 now = FClock.nsecsElapsed() / 1000;
    if (FFreeAfterOpen) {
        FFreeAfterOpen = false;
        std::printf("history_answers_ms=%.2f\n", double(now - FOpenTriggered) / 1000);
        std::fflush(stdout);
    }
    if (FLastBeat >= 0 && FLastBeat >= qint64(MeasureFromMs) * 1000 && now - FLastBeat > FLongest) {
        FLongest = now - FLastBeat;
        FLongestAt = now;
    }
    FLastBeat = now;
}

void TEventLoopProbe::openHistory()
{
    auto* item = FWindow->findChild<QAction*>(QStringLiteral("History1"));
    if (!item)
        return;
    FOpenStart = FClock.nsecsElapsed() / 1000;
    FOpenTriggered = FOpenStart;
    item->trigger();
    // Made by the first trigger; its native window exists once it is shown.
    for (QDialog* dialog : FWindow->findChildren<QDialog*>()) {
        if (dialog->isVisible() && dialog->windowHandle())
            FHistory = dialog->windowHandle();
    }
}

void TEventLoopProbe::historyPainted()
{
    if (FOpenStart < 0)
        return;
    std::printf("history_open_ms=%.2f\n", double(FClock.nsecsElapsed() / 1000 - FOpenStart) / 1000);
    std::fflush(stdout);
    FOpenStart = -1;
    // And when the loop is free again: what the person waits for before the window answers.
    FFreeAfterOpen = true;
}

void TEventLoopProbe::report()
{
    std::printf("longest_stall_ms=%.2f stall_at_s=%.2f close_at_us=%lld\n", double(FLongest - BeatMs * 1000) / 1000,
                double(FLongestAt) / 1e6, epochMicros());
    std::fflush(stdout);
    FWindow->close();
}
