// SPDX-License-Identifier: Unlicense
// TFormMain: design, the session's ticks drawn, presses and clicks, the bar and its colour, the value colours on any
// window colour, the settings read at the start and written at the close.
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
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <cstdio>

namespace {

// The form gives the window's size; uic places no top-level window, so its designed place is kept here.
constexpr QPoint DesignPosition(432, 343);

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

TFormMain::TFormMain(TWaitingSession& session, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFormMain>()), FSession(session)
{
    InstallFontSubstitutes();
    ui->setupUi(this);
    applyDesign();

    connect(&FSession, &TWaitingSession::Ticked, this, &TFormMain::TimerTimer);
    connect(&FSession, &TWaitingSession::WaitsChanged, this, &TFormMain::showWaitingFace);
    connect(&FSession, &TWaitingSession::SwitchChanged, ui->Waiting1, &QAction::setChecked);
    connect(&FSession, &TWaitingSession::HistoryFailed, this, &TFormMain::sayFailure);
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
    readSettings();
    checkMenuItems();
    setButtonShowHint(FHintSetting);
    ui->ButtonWait->setText(QStringLiteral("Click Me"));
    setBarColor(palette().color(QPalette::Button));
}

void TFormMain::readSettings()
{
    const TSettings settings = ReadSettings(SettingsFilePath(), QPoint(x(), y()));
    FSession.SetLimit(settings.Limit);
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
    WriteSettings(SettingsFilePath(), {position.x(), position.y(), FSession.Limit(), FHintSetting});
}

void TFormMain::TimerTimer(const TWaitingSnapshot& snapshot)
{
    ui->LabelWastedTime->setText(FormatDuration(snapshot.WastedSeconds));
    ui->LabelTotalTime->setText(FormatDuration(snapshot.TotalSeconds));
    const QString percentText = PercentText(snapshot.Percent);
    if (percentText != ui->LabelPercent->text()) {
        ui->LabelPercent->setText(percentText);
        ui->LabelPercent->adjustSize();
    }
    // The bar is repainted at once when its value or colour changed; a second that changes neither sends nothing
    // to the display, so the idle program costs no more than a window whose text changes once a second.
    const bool barChanged = ui->ProgressBar->value() != snapshot.Percent;
    ui->ProgressBar->setValue(snapshot.Percent);
    if (setBarColor(snapshot.LimitReached ? AlarmColour() : palette().color(QPalette::Button)) || barChanged)
        ui->ProgressBar->repaint();
    if (FHistoryDialog && FHistoryDialog->isVisible())
        refreshHistoryDialog();
}

void TFormMain::sayFailure(const QString& message)
{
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
        FSession.SetButtonHeld(true);
    } else if (shift == (ssCtrl | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("Resetting wasted time"));
        FSession.ResetWasted();
    } else if (shift == (ssShift | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("Resetting total time"));
        FSession.ResetTotal();
    } else if (shift == (ssShift | ssCtrl | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("I hate Windows\u00AE"));
    }
}

void TFormMain::ButtonWaitMouseUp()
{
    setButtonShowHint(FHintSetting);
    FSession.SetButtonHeld(false);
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
    ui->ButtonWait->setText(FSession.Waiting() ? WaitingCaption : QStringLiteral("Click Me"));
}

void TFormMain::Waiting1Click()
{
    // The item has toggled its own check mark; the switch follows it.
    if (ui->Waiting1->isChecked() != FSession.SwitchedOn())
        FSession.ToggleSwitch();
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
    FSession.CountClick();
    const qint32 clicks = FSession.Clicks();
    QString text = QString::number(clicks) + QStringLiteral(" qob");
    if (clicks > 1)
        text += QStringLiteral("s");
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - ") + text);
}

void TFormMain::CloseFromSignal()
{
    FClosingFromSignal = true;
    if (FInClose) {
        // A close is under way and waits on its message (a save that failed): a logout cannot wait for it. One last
        // try, then every event loop ends, the message's too.
        QCoreApplication::exit(saveAtClose() ? 0 : 1);
        return;
    }
    FEnding = true;
    close();
    FEnding = false;
    FClosingFromSignal = false;
}

bool TFormMain::saveAtClose()
{
    FSession.SaveHistory();
    try {
        FormClose();
        return true;
    } catch (const EQuobbleError& error) {
        sayFailure(error.Message());
    } catch (const std::exception& error) {
        sayFailure(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    if (FHideOnClose && !FEnding) {
        // The tray icon brings it back; nothing is saved, as nothing ends.
        event->ignore();
        hide();
        return;
    }
    FInClose = true;
    const auto closed = qScopeGuard([this] { FInClose = false; });
    // A close whose settings cannot be written does not complete: the window stays open and a later close tries
    // again. A logout or shutdown cannot wait for that: the program ends with status 1.
    const bool saved = saveAtClose();
    event->setAccepted(saved);
    if (!saved && FClosingFromSignal)
        QCoreApplication::exit(1);
    // The tray keeps the program from ending with its last window; a close that ends it says so itself.
    else if (saved && !QGuiApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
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
