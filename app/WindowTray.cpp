// SPDX-License-Identifier: Unlicense
// The window's tray icon: made and dropped with its setting, its tooltip kept to the share, its clicks, its menu.
#include "app/WindowTray.h"

#include "app/Main.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/WaitingSession.h"
#include "platform/Icons.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>

namespace {

const QString ItemText = QStringLiteral("Show in the &tray");
const QString NoTrayItemText = QStringLiteral("Show in the &tray (no tray here)");

} // namespace

QString TrayToolTip(int percent)
{
    return QStringLiteral("Quobble: %1 % of the time counted went into waiting").arg(percent);
}

TWindowTray::TWindowTray(TFormMain& form, const QString& settingsFile, std::function<bool()> trayAvailable)
    : FForm(form), FSettingsFile(settingsFile), FTrayAvailable(std::move(trayAvailable))
{
    FWanted = TIniFile(FSettingsFile).ReadBool(SettingsSection, TrayIconKey, false);

    FMenu = form.Menu();
    FItem = new QAction(ItemText, this);
    FItem->setObjectName(QStringLiteral("ShowInTray1"));
    FItem->setCheckable(true);
    FShowWindowItem = new QAction(QStringLiteral("Show the wi&ndow"), this);
    FShowWindowItem->setObjectName(QStringLiteral("ShowWindow1"));
    FShowWindowItem->setVisible(false);
    // After the other settings of the window's outputs: "Notify at the Limit" where it is, else "Show Hint".
    form.InsertMenuItem(FItem, {QStringLiteral("NotifyAtLimit1"), QStringLiteral("ShowHint1")});
    FMenu->insertAction(FMenu->actions().value(0), FShowWindowItem);
    FShowWindowItem->setParent(FMenu);
    connect(FMenu, &QMenu::aboutToShow, this, &TWindowTray::PopupMenu1AboutToShow);
    connect(FItem, &QAction::triggered, this, &TWindowTray::ShowInTray1Click);
    connect(FShowWindowItem, &QAction::triggered, this, &TWindowTray::ShowWindow1Click);

    // Off, the desktop is not even asked whether it has a tray: the menu asks when it opens.
    if (FWanted) {
        const bool available = FTrayAvailable();
        if (available)
            setIconShown(true);
        updateItem(available);
    }
}

TWindowTray::~TWindowTray()
{
    // The program ends or the window goes: the icon goes with it, and the window is left as it is.
    FForm.removeEventFilter(this);
    if (FIcon) {
        FIcon.reset();
        FForm.SetHideOnClose(false);
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }
    delete FItem;
    delete FShowWindowItem;
}

void TWindowTray::updateItem(bool available)
{
    FItem->setEnabled(available);
    FItem->setText(available ? ItemText : NoTrayItemText);
    FItem->setChecked(available && FIcon != nullptr);
}

void TWindowTray::PopupMenu1AboutToShow()
{
    // A tray may have come or gone since the start (a panel restarted); with the icon shown Qt follows it itself.
    if (!FIcon)
        updateItem(FTrayAvailable());
    updateShowWindowItem();
}

void TWindowTray::ShowInTray1Click(bool checked)
{
    setIconShown(checked && FTrayAvailable());
    updateItem(FIcon != nullptr || FTrayAvailable());
    FWanted = FIcon != nullptr;
    // A setting that cannot be written now is kept by this run all the same.
    try {
        TIniFile(FSettingsFile)
            .WriteString(SettingsSection, TrayIconKey, FWanted ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception&) { }
}

void TWindowTray::ShowWindow1Click()
{
    FForm.Activate();
}

void TWindowTray::setIconShown(bool shown)
{
    if (shown == (FIcon != nullptr))
        return;
    if (shown) {
        FIcon = std::make_unique<QSystemTrayIcon>(MainIcon());
        FToolTipPercent = -1;
        setToolTip(FForm.Session().Percent());
        FIcon->setContextMenu(FMenu);
        connect(FIcon.get(), &QSystemTrayIcon::activated, this, &TWindowTray::TrayIconActivated);
        FIcon->show();
        // The ticks and the window's showing and hiding matter only while the icon is there.
        connect(&FForm.Session(), &TWaitingSession::Ticked, this, &TWindowTray::SessionTicked);
        FForm.installEventFilter(this);
    } else {
        disconnect(&FForm.Session(), &TWaitingSession::Ticked, this, &TWindowTray::SessionTicked);
        FForm.removeEventFilter(this);
        FIcon.reset();
        // Without the icon nothing could bring a hidden window back.
        if (!FForm.isVisible())
            FForm.Activate();
    }
    // While the icon is there, the window's close button hides the window and the last window hidden does not end
    // the program; the menu's Exit and a termination signal still do.
    FForm.SetHideOnClose(shown);
    QGuiApplication::setQuitOnLastWindowClosed(!shown);
    updateShowWindowItem();
}

void TWindowTray::setToolTip(int percent)
{
    // Once a second: the icon is told only when the share changes.
    if (percent == FToolTipPercent)
        return;
    FToolTipPercent = percent;
    FIcon->setToolTip(TrayToolTip(percent));
}

void TWindowTray::SessionTicked(const TWaitingSnapshot& snapshot)
{
    setToolTip(snapshot.Percent);
}

void TWindowTray::TrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // The menu's own item, so its check mark and the switch move together as when it is chosen.
    if (auto* waiting = FForm.findChild<QAction*>(QStringLiteral("Waiting1")))
        waiting->trigger();
}

bool TWindowTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FForm && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateShowWindowItem();
    return QObject::eventFilter(watched, event);
}

void TWindowTray::updateShowWindowItem()
{
    FShowWindowItem->setVisible(FIcon != nullptr && FForm.isHidden());
}

std::unique_ptr<TWindowTray> StartWindowTray(TFormMain& form, const QString& settingsFile)
{
    return std::make_unique<TWindowTray>(form, settingsFile, [] { return QSystemTrayIcon::isSystemTrayAvailable(); });
}
