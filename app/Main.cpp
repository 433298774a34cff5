// SPDX-License-Identifier: Unlicense
// TFormMain: design, ticks, presses and clicks, the bar and its colour, the value colours on any window colour, the
// settings read at the start and written at the close, the history fed every second.
#include "app/Main.h"

#include "app/ButtonHold.h"
#include "app/ErrorDisplay.h"
#include "controls/FormDesign.h"
#include "core/Alarm.h"
#include "core/Contrast.h"
#include "core/Errors.h"
#include "core/Placement.h"
#include "core/Settings.h"
#include "dialogs/HistoryDialog.h"
#include "platform/Display.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"
#include "ui_Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolTip>
#include <cstdio>

namespace {

constexpr int TickIntervalMs = 1000;
// The form gives the window's size; uic places no top-level window, so its designed place is kept here.
constexpr QPoint DesignPosition(432, 343);

qint64 steadyMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// The screens' areas that windows may take, panels left out.
QList<QRect> availableAreas()
{
    QList<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        areas << screen->availableGeometry();
    return areas;
}

const QString WaitingCaption = QStringLiteral("I am wasting my time");

// The value labels' colours as designed, for the light window colour they were chosen for.
const QColor DesignWasted(0, 0, 255);
const QColor DesignTotal(255, 0, 0);
const QColor DesignPercent(0, 0, 0);

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

TFormMain::TFormMain(QWidget* parent, TMonotonicClock clock, THistoryStore::TWallClock wallClock)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TFormMain>())
    , FClock(clock ? std::move(clock) : TMonotonicClock(steadyMilliseconds))
    , FHistory(QString(), std::move(wallClock))
{
    InstallFontSubstitutes();
    ui->setupUi(this);
    applyDesign();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setTimerType(Qt::PreciseTimer);
    Timer->setInterval(TickIntervalMs);

    connect(Timer, &QTimer::timeout, this, &TFormMain::TimerTimer);
    connect(ui->ButtonWait, &QPushButton::clicked, this, &TFormMain::ButtonWaitClick);
    connect(ui->About1, &QAction::triggered, this, &TFormMain::FormDblClick);
    connect(ui->Help1, &QAction::triggered, this, &TFormMain::Help1Click);
    connect(ui->History1, &QAction::triggered, this, &TFormMain::History1Click);
    connect(ui->ShowHint1, &QAction::triggered, this, &TFormMain::ShowHint1Click);
    connect(ui->Waiting1, &QAction::triggered, this, &TFormMain::Waiting1Click);
    connect(ui->Exit1, &QAction::triggered, this, &TFormMain::Exit1Click);
    connect(ui->LimitGroup, &QActionGroup::triggered, this, &TFormMain::PercentageClick);
    FHold = new TButtonHold(ui->ButtonWait);
    connect(FHold, &TButtonHold::Pressed, this, &TFormMain::ButtonWaitMouseDown);
    connect(FHold, &TButtonHold::Released, this, &TFormMain::ButtonWaitMouseUp);
    connect(FHold, &TButtonHold::KeyClicked, this, &TFormMain::ButtonWaitClick);
    // The menu from the keyboard, over the button that has the focus.
    ui->ButtonWait->installEventFilter(this);
    // F1 while the menu is open is the window's help request.
    ui->PopupMenu1->installEventFilter(this);
    ui->Limit1Menu->installEventFilter(this);

    SetErrorOwner(this);
    FormCreate();
    Timer->start();
}

TFormMain::~TFormMain()
{
    // Taking the window down deactivates it, which ends a hold: by then there is no window left to notify.
    disconnect(FHold, nullptr, this, nullptr);
}

void TFormMain::applyDesign()
{
    // The form gives its size, place and fonts; a tool window with a small title bar that stays above ordinary
    // windows. Its size is fixed, so it offers no maximise, which also leaves the caption room for the click count.
    // Changing the flags clears WA_QuitOnClose for tool windows, so it is set again: closing this window must end the
    // program.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    setFixedSize(size());
    move(DesignPosition);
    UsePixelFonts(*this);
    applyTextColours();
    // The submenu's own item, under the name the window's menu gives it.
    ui->Limit1Menu->menuAction()->setObjectName(QStringLiteral("Limit1"));

    // The bar's background colour must show; styles that paint the groove from a pixmap ignore the palette, so
    // the bar keeps to Fusion, which fills it with the Base colour.
    if (style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        fusion->setParent(ui->ProgressBar);
        ui->ProgressBar->setStyle(fusion);
    }

    FButtonHint = ui->ButtonWait->toolTip();
    FBarDescription = ui->ProgressBar->accessibleDescription();
    FBarAlarmDescription = QStringLiteral("Light yellow: the wasted share has reached the chosen limit");
    ui->ButtonWait->setFocus(Qt::OtherFocusReason);
}

void TFormMain::applyTextColours()
{
    const QColor window = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    setTextColor(ui->LabelWastedTime, ReadableColor(DesignWasted, window, text));
    setTextColor(ui->LabelTotalTime, ReadableColor(DesignTotal, window, text));
    setTextColor(ui->LabelPercent, ReadableColor(DesignPercent, window, text));
}

void TFormMain::changeEvent(QEvent* event)
{
    // The desktop's palette changed (a dark theme switched on): the values must stay readable on the new window colour.
    if (event->type() == QEvent::PaletteChange)
        applyTextColours();
    QWidget::changeEvent(event);
}

void TFormMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moved by the user or placed by the window manager: what a close while it is minimised stores.
    if (const std::optional<QPoint> corner = FrameTopLeft(*this))
        FShownPlace = *corner;
}

void TFormMain::FormCreate()
{
    FLimit = DefaultLimit;
    FClickCount = 0;
    FTotalSeconds = 0;
    FWastedSeconds = 0;
    FWaiting = false;
    FTime = TWaitingUnion(FClock());
    FWindowFromMs = FTime.CountedMs();

    readSettings();
    checkMenuItems();
    setButtonShowHint(FHintSetting);
    ui->ButtonWait->setText(QStringLiteral("Click Me"));
    setBarColor(palette().color(QPalette::Button));
}

void TFormMain::readSettings()
{
    const TSettings settings = ReadSettings(SettingsFilePath(), QPoint(x(), y()));
    FLimit = settings.Limit;
    FHintSetting = settings.ShowHint;

    // A tool window has no taskbar entry: one placed where its caption bar cannot be taken with the pointer could never
    // be fetched back. The frame is not known before the window is shown: its caption bar is taken to be as high as
    // the style draws one, its borders a few pixels.
    FReadPosition = QPoint(settings.Left, settings.Top);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    constexpr int Border = 4;
    move(OpeningPlace(FReadPosition, DesignPosition, size() + QSize(2 * Border, caption + Border), caption,
                      availableAreas()));
    FShownPlace = pos();
}

void TFormMain::FormClose()
{
    // Each write goes to the disk at once; a refused one raises and stops the close.
    // Where the windowing system keeps the window's place to itself, the place read at the start stays stored; a
    // minimised window's is the place it was last seen at, wherever its frame is on its way to.
    const QPoint position = PlatformPlacesWindows() ? FrameTopLeft(*this).value_or(FShownPlace) : FReadPosition;
    WriteSettings(SettingsFilePath(), {position.x(), position.y(), FLimit, FHintSetting});
}

void TFormMain::TimerTimer()
{
    emit Ticking();
    const qint64 now = FClock();
    const TWaitingUnion::TTick tick = FTime.Tick(now);
    if (!tick.Expired.isEmpty()) {
        if (tick.Expired.contains(FSwitch)) {
            FSwitch = 0;
            ui->Waiting1->setChecked(false);
            emit SwitchChanged(false);
        }
        showWaitingFace();
        emit WaitsExpired(tick.Expired);
    }
    if (tick.Seconds == 0 && tick.WastedEndsMs.isEmpty())
        return;

    AddTick(FTotalSeconds, FWastedSeconds, tick, FWindowFromMs);
    FHistory.CountTick(tick, now);
    FSecondsSinceSave += tick.Seconds;
    const int percent = Percent();

    ui->LabelWastedTime->setText(FormatDuration(FWastedSeconds));
    ui->LabelTotalTime->setText(FormatDuration(FTotalSeconds));
    const QString percentText = PercentText(percent);
    if (percentText != ui->LabelPercent->text()) {
        ui->LabelPercent->setText(percentText);
        ui->LabelPercent->adjustSize();
    }
    // The bar is repainted at once when its value or colour changed; a second that changes neither sends nothing
    // to the display, so the idle program costs no more than a window whose text changes once a second.
    const bool barChanged = ui->ProgressBar->value() != percent;
    ui->ProgressBar->setValue(percent);
    if (setBarColor(LimitReached(percent, FLimit) ? AlarmColour() : palette().color(QPalette::Button)) || barChanged)
        ui->ProgressBar->repaint();

    // A crash or a power cut loses at most the last minute of the history. The save runs beside the window, which
    // never waits for the disk or for another running copy.
    if (FSecondsSinceSave >= 60) {
        FSecondsSinceSave = 0;
        FHistory.StartSave([this](const QString& failure) {
            if (!failure.isEmpty())
                sayHistoryFailure(failure);
        });
    }
    if (FHistoryDialog && FHistoryDialog->isVisible())
        refreshHistoryDialog();
    emit Ticked();
}

int TFormMain::Percent() const
{
    return FTotalSeconds > 0 ? WastedPercent(FWastedSeconds, FTotalSeconds) : 0;
}

void TFormMain::saveHistory()
{
    FSecondsSinceSave = 0;
    if (!FHistory.Save())
        sayHistoryFailure(FHistory.ErrorString());
}

void TFormMain::sayHistoryFailure(const QString& reason)
{
    if (FHistoryFailureSaid)
        return;
    FHistoryFailureSaid = true;
    const QString message = QStringLiteral("Unable to write to %1: %2").arg(FHistory.FileName(), reason);
    if (FClosingFromSignal)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    else
        ShowErrorMessage(message);
}

void TFormMain::ButtonWaitMouseDown(TMouseButton button, TShiftState shift)
{
    setButtonShowHint(false);
    if (button != TMouseButton::mbLeft)
        return;
    // A press that comes quickly after a click is reported as the second half of a double-click; the person holds
    // the button all the same, so it counts as the press it is.
    shift &= TShiftState(~ssDouble);
    if (shift == ssLeft) {
        ui->ButtonWait->setText(WaitingCaption);
        FWaiting = true;
        FTime.SetHeld(true);
    } else if (shift == (ssCtrl | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("Resetting wasted time"));
        FWastedSeconds = 0;
        FWindowFromMs = FTime.CountedMs();
    } else if (shift == (ssShift | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("Resetting total time"));
        FWastedSeconds = 0;
        FTotalSeconds = 0;
        FWindowFromMs = FTime.CountedMs();
    } else if (shift == (ssShift | ssCtrl | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("I hate Windows\u00AE"));
    }
}

void TFormMain::ButtonWaitMouseUp()
{
    setButtonShowHint(FHintSetting);
    FWaiting = false;
    FTime.SetHeld(false);
    showRestingCaption();
}

void TFormMain::showWaitingFace()
{
    // A press shows its own caption until it is released.
    if (FHold->Idle())
        showRestingCaption();
}

void TFormMain::showRestingCaption()
{
    ui->ButtonWait->setText(FTime.Active() ? WaitingCaption : QStringLiteral("Click Me"));
}

TWaitingUnion::TSource TFormMain::BeginWaiting(const QString& cause)
{
    const TWaitingUnion::TSource source = FTime.Begin(FClock(), cause);
    showWaitingFace();
    return source;
}

bool TFormMain::EndWaiting(TWaitingUnion::TSource source)
{
    if (!FTime.End(source, FClock()))
        return false;
    showWaitingFace();
    return true;
}

void TFormMain::HoldWaiting(TWaitingUnion::TSource source, bool held)
{
    if (held)
        FTime.Hold(source, FTime.CountedMs());
    else
        FTime.Resume(source, FClock());
    showWaitingFace();
}

void TFormMain::RecordWaiting(qint64 milliseconds, const QString& cause)
{
    FTime.Record(FClock(), milliseconds, cause);
}

bool TFormMain::ToggleWaiting()
{
    if (FSwitch != 0) {
        FTime.End(FSwitch, FClock());
        FSwitch = 0;
    } else {
        FSwitch = FTime.Begin(FClock(), SwitchCause);
    }
    ui->Waiting1->setChecked(FSwitch != 0);
    showWaitingFace();
    emit SwitchChanged(FSwitch != 0);
    return FSwitch != 0;
}

void TFormMain::Waiting1Click()
{
    // The item has toggled its own check mark; the switch follows it.
    if (ui->Waiting1->isChecked() != (FSwitch != 0))
        ToggleWaiting();
}

void TFormMain::Activate()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TFormMain::ButtonWaitClick()
{
    ++FClickCount;
    FHistory.CountClick();
    QString text = QString::number(FClickCount) + QStringLiteral(" qob");
    if (FClickCount > 1)
        text += QStringLiteral("s");
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - ") + text);
}

void TFormMain::CloseFromSignal()
{
    if (FInClose) {
        // A close is under way and waits on its message (a save that failed): a logout cannot wait for it. One last
        // try, its failure said on standard error, then every event loop ends, the message's too.
        FClosingFromSignal = true;
        saveHistory();
        int status = 0;
        try {
            FormClose();
        } catch (const EQuobbleError& error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
            status = 1;
        }
        QCoreApplication::exit(status);
        return;
    }
    FClosingFromSignal = true;
    close();
    FClosingFromSignal = false;
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    FInClose = true;
    const auto closed = qScopeGuard([this] { FInClose = false; });
    saveHistory();
    if (FClosingFromSignal) {
        // A logout or shutdown waits for this process: a failed save is reported once, and the program ends.
        try {
            FormClose();
        } catch (const EQuobbleError& error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
            event->ignore();
            QCoreApplication::exit(1);
            return;
        }
        event->accept();
        return;
    }
    // A close whose handler fails does not complete: the window stays open and a later close tries again.
    if (Guarded([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

QColor TFormMain::BarColor() const
{
    return ui->ProgressBar->palette().color(QPalette::Base);
}

void TFormMain::setButtonShowHint(bool show)
{
    ui->ButtonWait->setToolTip(show ? FButtonHint : QString());
    if (!show && QToolTip::isVisible())
        QToolTip::hideText();
}

bool TFormMain::setBarColor(const QColor& color)
{
    QPalette palette = ui->ProgressBar->palette();
    if (palette.color(QPalette::Base) == color)
        return false;
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    ui->ProgressBar->setPalette(palette);
    // A screen reader cannot see the colour; the alarm is reported in words, and only when it changes.
    ui->ProgressBar->setAccessibleDescription(color == AlarmColour() ? FBarAlarmDescription : FBarDescription);
    return true;
}
