// SPDX-License-Identifier: Unlicense
// TFormMain: the main window, its counting, its settings and the history it feeds.
#pragma once

#include "core/Counting.h"
#include "core/HistoryStore.h"
#include "core/Settings.h"
#include "core/Waiting.h"
#include "platform/ShiftState.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QTimer;
class TButtonHold;
class THistoryDialog;

namespace Ui {
class TFormMain;
}

// Milliseconds of a clock that never goes back and stops while the machine sleeps.
using TMonotonicClock = std::function<qint64()>;

// The always-on-top tool window: counts total and wasted seconds, shows them with the wasted share and its bar,
// counts clicks in the window title.
class TFormMain : public QWidget
{
    Q_OBJECT

public:
    // The clock counts the seconds; the wall clock only names the dates of the history.
    explicit TFormMain(QWidget* parent = nullptr, TMonotonicClock clock = {}, THistoryStore::TWallClock wallClock = {});
    ~TFormMain() override;

    qint32 ClickCount() const { return FClickCount; }
    qint32 TotalSeconds() const { return FTotalSeconds; }
    qint32 WastedSeconds() const { return FWastedSeconds; }
    bool Waiting() const { return FWaiting; }
    // Whatever waits now: the button held, the switch on, a wait another program opened.
    bool IsWaiting() const { return FTime.Active(); }
    // The share the window shows, in whole percent.
    int Percent() const;
    qint32 Limit() const { return FLimit; }
    bool HintSetting() const { return FHintSetting; }

    // The colour the bar's background has now: the button colour below the limit, light yellow at or above it.
    QColor BarColor() const;

    // The help dialog lives for the whole run and is created after this window; every "Help..." shows it.
    void SetHelpDialog(QDialog* helpDialog) { FHelpDialog = helpDialog; }

    // The nearest of the menu's limits (10, 20, ..., 90): halves round up, anything below 10 gives 10 and
    // anything above 90 gives 90.
    static qint32 NearestLimit(qint32 limit);

    // Waiting that other programs report, counted with the button's by one rule: overlaps count once.
    TWaitingUnion::TSource BeginWaiting(const QString& cause = UnnamedCause);
    bool EndWaiting(TWaitingUnion::TSource source);
    // A wait whose process is stopped is not counted from the tick that finds it stopped (the seconds since the tick
    // before); one that runs again is counted from now.
    void HoldWaiting(TWaitingUnion::TSource source, bool held);
    void RecordWaiting(qint64 milliseconds, const QString& cause = UnnamedCause);
    // The window's switch: starts waiting, or stops the waiting it started. True when it is now on.
    bool ToggleWaiting();
    bool WaitingSwitchedOn() const { return FSwitch != 0; }

    // Brings the window to the front, as a second start asks.
    void Activate();

    // The close a termination signal asks for (a logout, a shutdown, kill): the settings are written once; if that
    // fails the reason goes to standard error and the program ends with status 1 instead of waiting on a message.
    // While a close asked for before waits on its message, the signal makes the last try and ends the program too.
    void CloseFromSignal();

signals:
    // A tick is about to count: what decides whether a wait counts is looked at now.
    void Ticking();
    // A tick counted its seconds and the window shows them.
    void Ticked();
    // Waits other programs opened that were open too long and were ended.
    void WaitsExpired(const QList<TWaitingUnion::TSource>& sources);
    // The switch went on or off: toggled, or ended after its longest time.
    void SwitchChanged(bool on);

public slots:
    void TimerTimer();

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
    // Adds this run's unsaved seconds and clicks to the history file; a failure is reported once a run and never
    // stops the counting, the start or the close.
    void saveHistory();
    void sayHistoryFailure(const QString& reason);
    void refreshHistoryDialog();

    std::unique_ptr<Ui::TFormMain> ui;
    QTimer* Timer = nullptr;
    TButtonHold* FHold = nullptr;

    qint32 FClickCount = 0;
    qint32 FTotalSeconds = 0;
    qint32 FWastedSeconds = 0;
    bool FWaiting = false;
    QAction* FLimitItem = nullptr;
    qint32 FLimit = DefaultLimit;
    bool FHintSetting = true;

    TMonotonicClock FClock;
    TWaitingUnion FTime;
    qint64 FWindowFromMs = 0; // the window's counters hold the seconds counted after this (their last reset)
    TWaitingUnion::TSource FSwitch = 0; // the switch's wait while it is on
    THistoryStore FHistory;
    qint64 FSecondsSinceSave = 0;
    bool FHistoryFailureSaid = false;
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
    bool FInClose = false; // inside closeEvent, which may wait on a message
    bool FMenuOnRelease = false; // a right press asked for the menu; it opens when the button comes up
};
