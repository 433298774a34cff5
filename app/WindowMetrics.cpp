// SPDX-License-Identifier: Unlicense
// The window's metrics textfile: the folder read from the settings, a write every sixty ticks.
#include "app/WindowMetrics.h"

#include "app/Main.h"
#include "core/IniFile.h"
#include "core/Metrics.h"
#include "platform/Paths.h"

#include <QDir>
#include <cstdio>

namespace {

// Sixty ticks: the history is saved as often, so each write holds figures at most a minute old.
constexpr int TicksPerWrite = 60;

class TWindowMetrics : public QObject
{
public:
    TWindowMetrics(TFormMain& form, const QString& folder)
        : FForm(form), FTextfile(folder, DataFolderPath() + QStringLiteral("/history.csv"))
    {
        connect(&form, &TFormMain::Ticked, this, &TWindowMetrics::FormMainTicked);
        FTextfile.Refresh(form.IsWaiting(), QDate::currentDate());
    }
    ~TWindowMetrics() override
    {
        say(FTextfile.Wait());
        // The window is gone: nothing waits in it any more.
        FTextfile.Refresh(false, QDate::currentDate());
        say(FTextfile.Wait());
    }

private:
    void FormMainTicked()
    {
        if (++FTicks < TicksPerWrite)
            return;
        FTicks = 0;
        FTextfile.Refresh(FForm.IsWaiting(), QDate::currentDate());
    }

    // A failure is said once a run on standard error: the window is not the place for a collector's folder.
    void say(const QString& failure)
    {
        if (failure.isEmpty() || FSaid)
            return;
        FSaid = true;
        std::fprintf(stderr, "quobble: metrics textfile: %s\n", qPrintable(failure));
    }

    TFormMain& FForm;
    TMetricsTextfile FTextfile;
    int FTicks = 0;
    bool FSaid = false;
};

} // namespace

std::unique_ptr<QObject> StartMetricsTextfile(TFormMain& form, const QString& settingsFile)
{
    const QString folder
        = TIniFile(settingsFile).ReadString(QStringLiteral("Settings"), MetricsTextfileDirKey, QString()).trimmed();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return nullptr;
    return std::make_unique<TWindowMetrics>(form, QDir::cleanPath(folder));
}
