// SPDX-License-Identifier: Unlicense
// The window's notification at the limit: the session's record looked at once a minute, the rule applied, the date
// kept.
#include "app/WindowNotice.h"

#include "app/Main.h"
#include "core/Cause.h"
#include "core/Causes.h"
#include "core/HistoryStore.h"
#include "core/IniFile.h"
#include "core/LimitNotice.h"
#include "core/Settings.h"
#include "platform/Notification.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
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
        : FForm(form), FSettingsFile(settingsFile), FBus(bus)
    {
        const TIniFile ini(FSettingsFile);
        FOn = ini.ReadBool(SettingsSection, NotifyAtLimitKey, true);
        FLastNotice = QDate::fromString(ini.ReadString(SettingsSection, LimitNoticeDateKey, QString()), Qt::ISODate);

        // The menu's own item, after "Show Hint"; it goes with this object.
        FItem = new QAction(QStringLiteral("&Notify at the Limit"), this);
        FItem->setObjectName(QStringLiteral("NotifyAtLimit1"));
        FItem->setCheckable(true);
        FItem->setChecked(FOn);
        form.InsertMenuItem(FItem, {QStringLiteral("ShowHint1")});
        connect(FItem, &QAction::triggered, this, &TWindowNotice::NotifyAtLimit1Click);
        connect(&form.Session(), &TWaitingSession::Ticked, this, &TWindowNotice::FormMainTicked);
    }
    ~TWindowNotice() override { delete FItem; }

private:
    void NotifyAtLimit1Click(bool checked)
    {
        FOn = checked;
        writeSetting(NotifyAtLimitKey, checked ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void FormMainTicked()
    {
        ++FTicks;
        if (!FOn || (FTicks != FirstCheckTick && FTicks % TicksPerCheck != 0))
            return;
        // The session's own record: the file as its last save found it (other running copies' figures included), with
        // what this run has counted since. The first check reads the file when no save has yet, for a day that
        // reached the limit before the window opened.
        THistoryStore& history = FForm.Session().History();
        const QDate today = history.Today();
        if (FLastNotice == today || !history.ReadFailure().isEmpty() || !history.IsRead())
            return;
        const TDayFigures figures = history.Day(today);
        if (!LimitNoticeDue(figures, FForm.Session().Limit(), today, FLastNotice))
            return;
        FLastNotice = today;
        const auto [cause, seconds] = topCause(history.DayCauses(today));
        SendDesktopNotification(FBus, QStringLiteral("Quobble"), QStringLiteral("org.example.Quobble"),
                                LimitNoticeSummary(figures, FForm.Session().Limit()), LimitNoticeBody(cause, seconds));
        writeSetting(LimitNoticeDateKey, today.toString(Qt::ISODate));
    }

    // The cause that took most of the day, where causes are recorded; "other" names none. Of equals, the first by name.
    static std::pair<QString, qint64> topCause(const TDayCauses& causes)
    {
        std::pair<QString, qint64> top;
        for (auto cause = causes.begin(); cause != causes.end(); ++cause) {
            if (cause.key() != OtherCause
                && (cause.value() > top.second || (cause.value() == top.second && cause.key() < top.first)))
                top = {cause.key(), cause.value()};
        }
        return top;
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
    QPointer<QAction> FItem;
    bool FOn = true;
    QDate FLastNotice;
    int FTicks = 0;
};

} // namespace

std::unique_ptr<QObject> StartLimitNotice(TFormMain& form, const QString& settingsFile, const QDBusConnection& bus)
{
    return std::make_unique<TWindowNotice>(form, settingsFile, bus);
}
