// SPDX-License-Identifier: Unlicense
// The window's tray icon: the hourglass with today's share in its tooltip, its menu item and its setting.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class TFormMain;
struct TWaitingSnapshot;

// The tray icon's tooltip for the wasted share the window shows, in whole percent.
QString TrayToolTip(int percent);

// The menu's "Show in the tray" (after "Notify at the Limit", or "Show Hint" without it) and, while it is checked,
// the icon in the desktop's tray: a left click on it toggles the switch as the menu's "Waiting" does, its menu is the
// window's own, with "Show the window" at the top while the window is hidden, and the window's close button hides the
// window instead of ending the program. Off, no tray icon exists at all. Where the desktop has no tray the item is
// disabled and says so; the setting is kept as stored, for a later start that finds one.
class TWindowTray : public QObject
{
public:
    // trayAvailable says whether the desktop has a tray now; it is asked only when the icon is wanted or the menu
    // opens, as the question itself costs a round trip to the display or the bus.
    TWindowTray(TFormMain& form, const QString& settingsFile, std::function<bool()> trayAvailable);
    ~TWindowTray() override;

    QSystemTrayIcon* Icon() const { return FIcon.get(); }
    QAction* Item() const { return FItem; }
    QAction* ShowWindowItem() const { return FShowWindowItem; }

    // What the icon does on a click: a left one toggles the switch.
    void TrayIconActivated(QSystemTrayIcon::ActivationReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowInTray1Click(bool checked);
    void ShowWindow1Click();
    void PopupMenu1AboutToShow();
    void SessionTicked(const TWaitingSnapshot& snapshot);

    // Makes or drops the icon; the window's close hides it only while the icon is there to bring it back.
    void setIconShown(bool shown);
    void setToolTip(int percent);
    void updateItem(bool available);
    void updateShowWindowItem();

    TFormMain& FForm;
    QString FSettingsFile;
    std::function<bool()> FTrayAvailable;
    QMenu* FMenu = nullptr;
    QAction* FItem = nullptr;
    QAction* FShowWindowItem = nullptr;
    std::unique_ptr<QSystemTrayIcon> FIcon;
    bool FWanted = false; // the setting as stored
    int FToolTipPercent = -1; // the share the tooltip shows
};

// The tray's item and, where the settings ask for it and the desktop has a tray, its icon, while the object lives.
std::unique_ptr<TWindowTray> StartWindowTray(TFormMain& form, const QString& settingsFile);
