#pragma once

#include "platform/ShiftState.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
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

public slots:
    void TimerTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void ButtonWaitClick();

private:
    void FormCreate();
    void FormClose();
    void ButtonWaitMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ButtonWaitMouseUp(TMouseButton button, TShiftState shift, int x, int y);

    void applyDesign();
    void setButtonShowHint(bool show);
    void setBarColor(const QColor& color);

    std::unique_ptr<Ui::TFormMain> ui;
    QTimer* Timer = nullptr;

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
};
