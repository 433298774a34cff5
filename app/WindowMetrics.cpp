// SPDX-License-Identifier: Unlicense
// The window's metrics textfile: the folder read from the settings, a write every sixty ticks.
#include "app/WindowMetrics.h"

#include "core/IniFile.h"
#include "core/Metrics.h"
#include "core/Settings.h"
#include "core/WaitingSession.h"
#include "platform/Paths.h"

#include <QDir>
#include <cstdio>

namespace {

// Sixty ticks: the history is saved as often, so each write holds figures at most a minute old.
constexpr int TicksPerWrite = 60;

class TWindowMetrics : public QObject
{
public:
    TWindowMetrics(TWaitingSession& session, const QString& folder)
        : FSession(session), FTextfile(folder, DataFolderPath() + QStringLiteral("/history.csv"))
    {
        connect(&session, &TWaitingSession::Ticked, this, &TWindowMetrics::SessionTicked);
        FTextfile.Refresh(session.Waiting(), QDate::currentDate());
    }
    ~TWindowMetrics() override
    {
        say(FTextfile.Wait());
        // The window is gone: nothing waits in it any more.
        FTextfile.Refresh(false, QDate::currentDate());
        say(FTextfile.Wait());
    }

private:
    void SessionTicked()
    {
        if (++FTicks < TicksPerWrite)
            return;
        FTicks = 0;
        FTextfile.Refresh(FSession.Waiting(), QDate::currentDate());
    }

    // A failure is said once a run on standard error: the window is not the place for a collector's folder.
    void say(const QString& failure)
    {
        if (failure.isEmpty() || FSaid)
            return;
        FSaid = true;
        std::fprintf(stderr, "quobble: metrics textfile: %s\n", qPrintable(failure));
    }

    TWaitingSession& FSession;
    TMetricsTextfile FTextfile;
    int FTicks = 0;
    bool FSaid = false;
};

} // namespace

std::unique_ptr<QObject> StartMetricsTextfile(TWaitingSession& session, const QString& settingsFile)
{
    const QString folder
        = TIniFile(settingsFile).ReadString(SettingsSection, MetricsTextfileDirKey, QString()).trimmed();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return nullptr;
    return std::make_unique<TWindowMetrics>(session, QDir::cleanPath(folder));
}
