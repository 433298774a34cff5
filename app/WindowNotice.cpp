// SPDX-License-Identifier: Unlicense
// The window's notification at the limit: the record read beside the window, the rule applied, the date kept.
#include "app/WindowNotice.h"

#include "app/Main.h"
#include "core/IniFile.h"
#include "core/LimitNotice.h"
#include "core/Metrics.h"
#include "core/Settings.h"
#include "platform/Notification.h"
#include "platform/Paths.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <future>
#include <utility>

namespace {

// The first check comes soon after the start, for a day that reached the limit before the window opened; then one a
// minute, as often as the record is saved.
constexpr int FirstCheckTick = 5;
constexpr int TicksPerCheck = 60;

class TWindowNotice : public QObject
{
public:
    TWindowNotice(TFormMain& form, const QString& settingsFile, const QDBusConnection& bus)
        : FForm(form)
        , FSettingsFile(settingsFile)
        , FBus(bus)
        , FHistoryFile(DataFolderPath() + QStringLiteral("/history.csv"))
    {
        const TIniFile ini(FSettingsFile);
        FOn = ini.ReadBool(SettingsSection, NotifyAtLimitKey, true);
        FLastNotice = QDate::fromString(ini.ReadString(SettingsSection, LimitNoticeDateKey, QString()), Qt::ISODate);

        // The menu's own item, found by its name as the others are; it goes with this object.
        auto* menu = form.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        FItem = new QAction(QStringLiteral("&Notify at the Limit"), menu ? static_cast<QObject*>(menu) : this);
        FItem->setObjectName(QStringLiteral("NotifyAtLimit1"));
        FItem->setCheckable(true);
        FItem->setChecked(FOn);
        if (menu) {
            const QList<QAction*> items = menu->actions();
            const auto* hint = form.findChild<QAction*>(QStringLiteral("ShowHint1"));
            const qsizetype at = items.indexOf(hint);
            menu->insertAction(at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr, FItem);
        }
        connect(FItem, &QAction::triggered, this, &TWindowNotice::NotifyAtLimit1Click);
        connect(&form.Session(), &TWaitingSession::Ticked, this, &TWindowNotice::FormMainTicked);
    }
    ~TWindowNotice() override
    {
        delete FItem;
        if (FRead.valid())
            FRead.wait();
    }

private:
    void NotifyAtLimit1Click(bool checked)
    {
        FOn = checked;
        writeSetting(NotifyAtLimitKey, checked ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void FormMainTicked()
    {
        using namespace std::chrono_literals;
        if (FRead.valid() && FRead.wait_for(0s) == std::future_status::ready)
            decide(FRead.get());
        ++FTicks;
        if (!FOn || (FTicks != FirstCheckTick && FTicks % TicksPerCheck != 0) || FRead.valid())
            return;
        if (FLastNotice == QDate::currentDate())
            return;
        // The record changes only when a save ends; one that is as it was last read is not read again.
        const QFileInfo history(FHistoryFile);
        const auto stamp = std::make_pair(history.lastModified(), history.size());
        if (stamp == FReadStamp && FReadDay == QDate::currentDate())
            return;
        FReadStamp = stamp;
        FReadDay = QDate::currentDate();
        // The history's lock may be held by the window's own save: the record is read beside the window.
        FRead = std::async(std::launch::async, [file = FHistoryFile] { return ReadRecord(file); });
    }

    void decide(const TRecordRead& record)
    {
        const QDate today = QDate::currentDate();
        const TDayFigures figures = record.Days.value(today);
        if (!FOn || !record.Failure.isEmpty() || !LimitNoticeDue(figures, FForm.Session().Limit(), today, FLastNotice))
            return;
        FLastNotice = today;
        // The cause that took most of the day goes in the body once causes are recorded.
        SendDesktopNotification(FBus, QStringLiteral("Quobble"), QStringLiteral("org.example.Quobble"),
                                LimitNoticeSummary(figures, FForm.Session().Limit()), LimitNoticeBody(QString(), 0));
        writeSetting(LimitNoticeDateKey, today.toString(Qt::ISODate));
    }

    // A setting that cannot be written now is kept by this run all the same; the close writes the file again.
    void writeSetting(const QString& key, const QString& value)
    {
        try {
            TIniFile(FSettingsFile).WriteString(SettingsSection, key, value);
        } catch (const std::exception&) { }
    }

    TFormMain& FForm;
    QString FSettingsFile;
    QDBusConnection FBus;
    QString FHistoryFile;
    QPointer<QAction> FItem;
    bool FOn = true;
    QDate FLastNotice;
    int FTicks = 0;
    std::future<TRecordRead> FRead;
    std::pair<QDateTime, qint64> FReadStamp; // the record's time and size when it was last read
    QDate FReadDay;
};

} // namespace

std::unique_ptr<QObject> StartLimitNotice(TFormMain& form, const QString& settingsFile, const QDBusConnection& bus)
{
    return std::make_unique<TWindowNotice>(form, settingsFile, bus);
}
