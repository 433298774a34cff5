#pragma once

#include "platform/ShiftState.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QDialog;
class QMenu;
class QTimer;

namespace Ui {
class TFormMain;
}

// Milliseconds of a clock that never goes back and stops while the machine sleeps.
using TMonotonicClock = std::function<qint64()>;

// The decimal form of n, with a leading "0" below ten: 7 -> "07", 100 -> "100".
QString TwoDigits(int n);

// Hours of the day, minutes and seconds as "01h 02m 05s"; whole days are dropped.
QString FormatDuration(qint32 seconds);

// Whole percent of wasted in total, exactly as the 80-bit extended computation trunc(round(round(w / t) * 100))
// gives it, on any compiler; total must be at least 1.
int WastedPercent(qint32 wastedSeconds, qint32 totalSeconds);

// The always-on-top tool window: counts total and wasted seconds, shows them with the wasted share and its bar,
// counts clicks in the caption.
class TFormMain : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMain(QWidget* parent = nullptr, TMonotonicClock clock = {});
    ~TFormMain() override;

    qint32 ClickCount() const { return FClickCount; }
    qint32 TotalSeconds() const { return FTotalSeconds; }
    qint32 WastedSeconds() const { return FWastedSeconds; }
    bool Waiting() const { return FWaiting; }
    qint32 Limit() const { return FLimit; }
    bool HintSetting() const { return FHintSetting; }

    // The colour the bar's background has now: button face below the limit, light yellow at or above it.
    QColor BarColor() const;

    static QColor LightYellow() { return QColor(255, 255, 128); }

    // The help dialog lives for the whole run and is created after this window; every "Help..." shows it.
    void SetHelpDialog(QDialog* helpDialog) { FHelpDialog = helpDialog; }

    // The nearest of the menu's limits (10, 20, ..., 90): halves round up, anything below 10 gives 10 and
    // anything above 90 gives 90.
    static qint32 NearestLimit(qint32 limit);

public slots:
    void TimerTimer();

    bool FormHelp(quint16 command, qintptr data, bool& callHelp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private slots:
    void FormDblClick();
    void Exit1Click();
    void Help1Click();
    void ButtonWaitClick();
    void PercentageClick(QAction* sender);
    void ShowHint1Click();

private:
    void FormCreate();
    void FormClose();
    void ButtonWaitMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ButtonWaitMouseUp(TMouseButton button, TShiftState shift, int x, int y);

    void applyDesign();
    void readSettings();
    void createPopupMenu();
    void checkMenuItems();
    void popupMenuAt(const QPoint& globalPos);
    void setButtonShowHint(bool show);
    void setBarColor(const QColor& color);

    std::unique_ptr<Ui::TFormMain> ui;
    QTimer* Timer = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* N1 = nullptr;
    QAction* About1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Limit1 = nullptr;
    QAction* N101 = nullptr;
    QAction* N201 = nullptr;
    QAction* N301 = nullptr;
    QAction* N401 = nullptr;
    QAction* N501 = nullptr;
    QAction* N601 = nullptr;
    QAction* N701 = nullptr;
    QAction* N801 = nullptr;
    QAction* N901 = nullptr;
    QAction* ShowHint1 = nullptr;

    qint32 FClickCount = 0;
    qint32 FTotalSeconds = 0;
    qint32 FWastedSeconds = 0;
    bool FWaiting = false;
    QAction* FLimitItem = nullptr;
    qint32 FLimit = 50;
    bool FHintSetting = true;

    TMonotonicClock FClock;
    qint64 FCreditedUntil = 0; // clock reading up to which whole seconds have been counted
    QString FButtonHint;
    QDialog* FHelpDialog = nullptr;
    bool FMenuOnRelease = false; // a right press asked for the menu; it opens when the button comes up
};
