// SPDX-License-Identifier: Unlicense
// TFormMain: the main window: a view of the session's counting, its settings, its menu and its dialogs.
#pragma once

#include "core/WaitingSession.h"
#include "platform/ShiftState.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class TButtonHold;
class THistoryDialog;

namespace Ui {
class TFormMain;
}

// The always-on-top tool window: shows the session's total and wasted seconds with the wasted share and its bar,
// and the clicks in the window title; its button, menu and close are the session's input. It reads its place and
// hint from the settings file at the start, and the limit for the session, and writes them at the close.
class TFormMain : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMain(TWaitingSession& session, QWidget* parent = nullptr);
    ~TFormMain() override;

    TWaitingSession& Session() const { return FSession; }
    bool HintSetting() const { return FHintSetting; }

    // The colour the bar's background has now: the button colour below the limit, light yellow at or above it.
    QColor BarColor() const;

    // The help dialog lives for the whole run and is created after this window; every "Help..." shows it.
    void SetHelpDialog(QDialog* helpDialog) { FHelpDialog = helpDialog; }

    // Brings the window to the front, as a second start asks.
    void Activate();

    // The close a termination signal asks for (a logout, a shutdown, kill): the close of every other kind, with its
    // failures said on standard error and the program ended with status 1 instead of waiting on a message. While a
    // close asked for before waits on its message, the signal makes the last try and ends the program too.
    void CloseFromSignal();

    // While set, a close the person asks of the window (its close button, the window manager's) hides it and leaves
    // the program running; the menu's Exit and a termination signal still end it, saving as ever.
    void SetHideOnClose(bool hide) { FHideOnClose = hide; }
    bool HideOnClose() const { return FHideOnClose; }

    // The main menu, for the items of the window's outputs (the notice, the tray).
    QMenu* Menu() const;
    // Puts an item into the main menu, owned by it, after the first of the items named that the menu holds (at its end
    // when it holds none).
    void InsertMenuItem(QAction* item, const QStringList& afterNames);

public slots:
    // Shows what a tick counted.
    void TimerTimer(const TWaitingSnapshot& snapshot);

    bool FormHelp(quint16 command, qintptr data, bool& callHelp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private slots:
    void FormDblClick();
    void Exit1Click();
    void Help1Click();
    void History1Click();
    void ButtonWaitClick();
    void PercentageClick(QAction* sender);
    void ShowHint1Click();
    void Waiting1Click();

private:
    void FormCreate();
    void FormClose();
    void ButtonWaitMouseDown(TMouseButton button, TShiftState shift);
    void ButtonWaitMouseUp();

    void applyDesign();
    void applyTextColours();
    void readSettings();
    void checkMenuItems();
    void popupMenuOverButton();
    void setButtonShowHint(bool show);
    // The button's caption when nothing presses it: waiting while anything waits; not while a press shows its own.
    void showWaitingFace();
    void showRestingCaption();
    // True when the colour changed.
    bool setBarColor(const QColor& color);
    void setLimitItem();
    // The close's writes: the history, then the settings. True when the settings were written; every failure is said.
    bool saveAtClose();
    // A failure is said above the window, or on standard error while a logout waits for the program.
    void sayFailure(const QString& message);
    void refreshHistoryDialog();

    std::unique_ptr<Ui::TFormMain> ui;
    TWaitingSession& FSession;
    TButtonHold* FHold = nullptr;

    QAction* FLimitItem = nullptr;
    bool FHintSetting = true;

    std::unique_ptr<THistoryDialog> FHistoryDialog; // made on the first "History..." and kept
    struct
    {
        quint64 Generation = 0; // of the store's read; 0: nothing shown yet
        QDate Today;
        qint32 Limit = 0;
    } FHistoryShown; // what the History dialog shows the whole record for
    QPoint FReadPosition; // the stored place as read at the start, before the on-screen check
    QPoint FShownPlace; // where the window's frame was last seen on the screen, or where it opens
    QString FButtonHint;
    QString FBarDescription; // what a screen reader reads of the bar below the limit, and at or above it
    QString FBarAlarmDescription;
    QDialog* FHelpDialog = nullptr;
    bool FClosingFromSignal = false;
    bool FHideOnClose = false;
    bool FEnding = false; // the close under way ends the program (Exit, a termination signal)
    bool FInClose = false; // inside closeEvent, which may wait on a message
    bool FMenuOnRelease = false; // a right press asked for the menu; it opens when the button comes up
};
