// SPDX-License-Identifier: Unlicense
// TFirstFrameProbe: its command line, the start-up marks, the first frame's report and the memory report.
#include "FirstFrameProbe.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <utility>

namespace {

struct TStep
{
    const char* name;
    long long micros;
};

// Wall-clock microseconds: the launcher's timestamp comes from another process, so a shared clock is needed.
long long nowMicros()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long long StartMicros = -1; // t0 from the launcher; without it, steps count from the first Mark
bool QuitOnFirstFrame = false;
int MemoryAfterMs = -1; // when to read the memory figures after the first frame; below zero: never
std::vector<TStep>& steps()
{
    static std::vector<TStep> list;
    return list;
}

long long parseEpochMicros(const char* text)
{
    // "1700000000.123456"; a comma stands for the point in locales that use one.
    char* end = nullptr;
    const long long seconds = std::strtoll(text, &end, 10);
    long long micros = 0;
    if (*end == '.' || *end == ',') {
        int digits = 0;
        for (const char* p = end + 1; *p >= '0' && *p <= '9' && digits < 6; ++p, ++digits)
            micros = micros * 10 + (*p - '0');
        for (; digits < 6; ++digits)
            micros *= 10;
    }
    return seconds * 1000000 + micros;
}

} // namespace

void TFirstFrameProbe::ReadCommandLine(int& argc, char* argv[])
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--t0=", 5) == 0)
            StartMicros = parseEpochMicros(argv[i] + 5);
        else if (std::strcmp(argv[i], "--quit-on-first-frame") == 0)
            QuitOnFirstFrame = true;
        else if (std::strncmp(argv[i], "--memory-after=", 15) == 0)
            MemoryAfterMs = std::atoi(argv[i] + 15);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    Mark("main");
}

void TFirstFrameProbe::Mark(const char* step)
{
    const long long now = nowMicros();
    if (StartMicros < 0)
        StartMicros = now;
    steps().push_back({step, now - StartMicros});
}

TFirstFrameProbe::TFirstFrameProbe(QWidget* window) : QObject(window), FWindow(window)
{
    // The expose event goes to the native window, which only the application-wide filter sees.
    qApp->installEventFilter(this);
}

bool TFirstFrameProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (!FExposed && event->type() == QEvent::Expose && watched == FWindow->windowHandle()
        && FWindow->windowHandle()->isExposed()) {
        FExposed = true;
        Mark("expose");
        // Qt paints and flushes the backing store while it handles this event; a queued call runs right after.
        QMetaObject::invokeMethod(this, &TFirstFrameProbe::frameDone, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TFirstFrameProbe::frameDone()
{
    Mark("frame");
    qApp->removeEventFilter(this);

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    for (const TStep& step : steps())
        std::printf("%s_us=%lld ", step.name, step.micros);
    std::printf("maxrss_at_frame_kb=%ld\n", usage.ru_maxrss);
    std::fflush(stdout);

    // Close the window the way a user would, so the program's own close path runs and ends the event loop.
    if (QuitOnFirstFrame)
        FWindow->close();
    else if (MemoryAfterMs >= 0)
        QTimer::singleShot(MemoryAfterMs, this, &TFirstFrameProbe::reportMemoryAndClose);
}

void TFirstFrameProbe::reportMemoryAndClose()
{
    // The kernel's own sums over every mapping: Pss shares each page among the processes that map it.
    if (std::FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        long kilobytes = 0;
        while (std::fgets(line, sizeof line, rollup)) {
            char name[64];
            if (std::sscanf(line, "%63[^:]: %ld kB", name, &kilobytes) == 2
                && (std::strcmp(name, "Rss") == 0 || std::strncmp(name, "Pss", 3) == 0))
                std::printf("%s_kb=%ld ", name, kilobytes);
        }
        std::fclose(rollup);
    }
    std::printf("\n");
    std::fflush(stdout);
    FWindow->close();
}
