#include "app/Main.h"

#include "app/ButtonHold.h"
#include "app/ErrorDisplay.h"
#include "app/Settings.h"
#include "dialogs/About.h"
#include "platform/Contrast.h"
#include "platform/Errors.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"
#include "platform/WindowFrame.h"
#include "ui_FormMain.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolTip>
#include <cstdio>
#include <optional>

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

// A tool window has no taskbar entry: one placed wholly outside every screen could never be found again. Any stored
// number may come in, so the sums are made in 64 bits (QRect's right edge of 2147483600 + 167 wraps around).
bool isOnSomeScreen(const QPoint& topLeft, const QSize& size)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        const QRect area = screen->geometry();
        return qint64(topLeft.x()) < qint64(area.x()) + area.width() && qint64(topLeft.x()) + size.width() > area.x()
            && qint64(topLeft.y()) < qint64(area.y()) + area.height() && qint64(topLeft.y()) + size.height() > area.y();
    });
}

// The value labels' colours as designed, for the light face they were chosen for.
const QColor DesignWasted(0, 0, 255);
const QColor DesignTotal(255, 0, 0);
const QColor DesignPercent(0, 0, 0);

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The limit a Limit item stands for is in its name: N301 is 30 %.
std::optional<int> limitOf(const QAction* item)
{
    const QString digits = item->objectName().mid(1, 2);
    bool ok = false;
    const int limit = digits.toInt(&ok);
    return ok ? std::optional<int>(limit) : std::nullopt;
}

} // namespace

TFormMain::TFormMain(QWidget* parent, TMonotonicClock clock)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TFormMain>())
    , FClock(clock ? std::move(clock) : TMonotonicClock(steadyMilliseconds))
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
    connect(ui->ShowHint1, &QAction::triggered, this, &TFormMain::ShowHint1Click);
    connect(ui->Exit1, &QAction::triggered, this, &TFormMain::Exit1Click);
    connect(ui->LimitGroup, &QActionGroup::triggered, this,
            [this](QAction* item) { Guarded([&] { PercentageClick(item); }); });
    auto* hold = new TButtonHold(ui->ButtonWait);
    connect(hold, &TButtonHold::Pressed, this, [this](TMouseButton button, TShiftState shift, QPoint at) {
        ButtonWaitMouseDown(button, shift, at.x(), at.y());
    });
    connect(hold, &TButtonHold::Released, this, [this](TMouseButton button, TShiftState shift, QPoint at) {
        ButtonWaitMouseUp(button, shift, at.x(), at.y());
    });
    connect(hold, &TButtonHold::KeyClicked, this, &TFormMain::ButtonWaitClick);
    // The menu from the keyboard, over the button that has the focus.
    ui->ButtonWait->installEventFilter(this);
    // F1 while the menu is open is the window's help request.
    ui->PopupMenu1->installEventFilter(this);
    ui->Limit1Menu->installEventFilter(this);

    FormCreate();
    Timer->start();
}

TFormMain::~TFormMain() = default;

void TFormMain::applyDesign()
{
    // The form gives its size, place and fonts; a tool window with a small caption bar that stays above ordinary
    // windows. Changing the flags clears WA_QuitOnClose for tool windows, so it is set again: closing this window
    // must end the program.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::WindowContextHelpButtonHint);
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
    const QColor face = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    setTextColor(ui->LabelWastedTime, ReadableColor(DesignWasted, face, text));
    setTextColor(ui->LabelTotalTime, ReadableColor(DesignTotal, face, text));
    setTextColor(ui->LabelPercent, ReadableColor(DesignPercent, face, text));
}

void TFormMain::changeEvent(QEvent* event)
{
    // The desktop's palette changed (a dark theme switched on): the values must stay readable on the new face.
    if (event->type() == QEvent::PaletteChange)
        applyTextColours();
    QWidget::changeEvent(event);
}

void TFormMain::FormCreate()
{
    FLimit = 50;
    FClickCount = 0;
    FTotalSeconds = 0;
    FWastedSeconds = 0;
    FWaiting = false;
    FSeconds = TSecondCounter(FClock());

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

    FReadPosition = QPoint(settings.Left, settings.Top);
    move(isOnSomeScreen(FReadPosition, frameGeometry().size()) ? FReadPosition : DesignPosition);
}

void TFormMain::FormClose()
{
    // Each write goes to the disk at once; a refused one raises and stops the close.
    // Where the windowing system keeps the window's place to itself, the place read at the start stays stored.
    const QPoint position = FrameTopLeft(*this).value_or(FReadPosition);
    WriteSettings(SettingsFilePath(), {position.x(), position.y(), FLimit, FHintSetting});
}

qint32 TFormMain::NearestLimit(qint32 limit)
{
    if (limit <= 10)
        return 10;
    if (limit >= 90)
        return 90;
    return (limit + 5) / 10 * 10;
}

void TFormMain::checkMenuItems()
{
    // A stored limit between the menu's steps would leave no item checked while the alarm used a value nobody can
    // see or pick again, so it moves to the nearest step.
    FLimit = NearestLimit(FLimit);
    for (QAction* item : ui->LimitGroup->actions()) {
        if (limitOf(item) == FLimit)
            FLimitItem = item;
    }
    FLimitItem->setChecked(true);
    ui->ShowHint1->setChecked(FHintSetting);
}

void TFormMain::PercentageClick(QAction* sender)
{
    FLimitItem->setChecked(false);
    FLimitItem = sender;
    FLimitItem->setChecked(true);
    const std::optional<int> limit = limitOf(sender);
    if (!limit)
        throw EQuobbleError(QStringLiteral("'%1' is not a valid integer value").arg(sender->objectName().mid(1, 2)));
    FLimit = *limit;
}

void TFormMain::ShowHint1Click()
{
    // The item toggles its own check mark when chosen; the setting follows it.
    FHintSetting = ui->ShowHint1->isChecked();
    setButtonShowHint(FHintSetting);
}

void TFormMain::FormDblClick()
{
    Guarded([this] {
        auto box = std::make_unique<TAboutBox>(this);
        box->exec();
    });
}

bool TFormMain::FormHelp(quint16 /*command*/, qintptr /*data*/, bool& /*callHelp*/)
{
    FormDblClick();
    return true;
}

void TFormMain::Help1Click()
{
    if (FHelpDialog)
        FHelpDialog->exec();
}

void TFormMain::Exit1Click()
{
    close();
}

void TFormMain::contextMenuEvent(QContextMenuEvent* event)
{
    // Here the menu request comes with the right press; it opens on the release instead, so the press and release
    // reach the button first, as they do where menus open on release.
    if (event->reason() == QContextMenuEvent::Mouse && QGuiApplication::mouseButtons().testFlag(Qt::RightButton)) {
        FMenuOnRelease = true;
    } else if (event->reason() == QContextMenuEvent::Keyboard) {
        // From the keyboard the pointer may be anywhere: the menu opens over the button, which has the focus.
        popupMenuOverButton();
    } else {
        ui->PopupMenu1->popup(event->globalPos());
    }
    event->accept();
}

void TFormMain::popupMenuOverButton()
{
    ui->PopupMenu1->popup(ui->ButtonWait->mapToGlobal(ui->ButtonWait->rect().center()));
}

void TFormMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && FMenuOnRelease) {
        FMenuOnRelease = false;
        ui->PopupMenu1->popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TFormMain::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the window's own surface opens the About box; labels and the bar pass their clicks up to here too.
    if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr) {
        FormDblClick();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TFormMain::TimerTimer()
{
    const qint64 seconds = FSeconds.Take(FClock());
    if (seconds == 0)
        return;

    FTotalSeconds += static_cast<qint32>(seconds);
    if (FWaiting)
        FWastedSeconds += static_cast<qint32>(seconds);
    const int percent = WastedPercent(FWastedSeconds, FTotalSeconds);

    ui->LabelWastedTime->setText(FormatDuration(FWastedSeconds));
    ui->LabelTotalTime->setText(FormatDuration(FTotalSeconds));
    ui->LabelPercent->setText(TwoDigits(percent) + QStringLiteral("%"));
    ui->LabelPercent->adjustSize();
    ui->ProgressBar->setValue(percent);
    setBarColor(percent < FLimit ? palette().color(QPalette::Button) : LightYellow());
    ui->ProgressBar->repaint();
}

void TFormMain::ButtonWaitMouseDown(TMouseButton button, TShiftState shift, int /*x*/, int /*y*/)
{
    setButtonShowHint(false);
    if (button != TMouseButton::mbLeft)
        return;
    if (shift == ssLeft) {
        ui->ButtonWait->setText(QStringLiteral("I am wasting my time"));
        FWaiting = true;
    } else if (shift == (ssCtrl | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("Resetting wasted time"));
        FWastedSeconds = 0;
    } else if (shift == (ssShift | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("Resetting total time"));
        FWastedSeconds = 0;
        FTotalSeconds = 0;
    } else if (shift == (ssShift | ssCtrl | ssLeft)) {
        ui->ButtonWait->setText(QStringLiteral("I hate Windows\u00AE"));
    }
}

void TFormMain::ButtonWaitMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int /*x*/, int /*y*/)
{
    setButtonShowHint(FHintSetting);
    FWaiting = false;
    ui->ButtonWait->setText(QStringLiteral("Click Me"));
}

void TFormMain::ButtonWaitClick()
{
    ++FClickCount;
    QString text = QString::number(FClickCount) + QStringLiteral(" qob");
    if (FClickCount > 1)
        text += QStringLiteral("s");
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - ") + text);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1
        && qobject_cast<QMenu*>(watched) != nullptr) {
        // Close the menu first; the About box then runs from the event loop, not inside the menu's key handling.
        // From the Limit submenu too: every open menu level goes.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QTimer::singleShot(0, this, [this] {
            bool callHelp = false;
            FormHelp(0, 0, callHelp);
        });
        return true;
    }
    if (watched == ui->ButtonWait && event->type() == QEvent::FocusIn) {
        // The button is the one thing the keyboard works on: its focus frame shows whenever it has the focus, not
        // only after Tab was pressed (Qt drops the frame when the window is activated or clicked), so a keyboard
        // user sees where Space goes.
        setAttribute(Qt::WA_KeyboardFocusChange, true);
        ui->ButtonWait->update();
    }
    if (watched == ui->ButtonWait && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Where the platform turns the Menu key into a menu request of its own, the menu is already open here.
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        if ((menuKey || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier))
            && !ui->PopupMenu1->isVisible()) {
            popupMenuOverButton();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMain::CloseFromSignal()
{
    FClosingFromSignal = true;
    close();
    FClosingFromSignal = false;
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    if (FClosingFromSignal) {
        // A logout or shutdown waits for this process: a failed save is said once, and the program ends.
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

void TFormMain::setBarColor(const QColor& color)
{
    QPalette palette = ui->ProgressBar->palette();
    if (palette.color(QPalette::Base) == color)
        return;
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    ui->ProgressBar->setPalette(palette);
    // A screen reader cannot see the colour; the alarm is said in words, and only when it changes.
    ui->ProgressBar->setAccessibleDescription(color == LightYellow() ? FBarAlarmDescription : FBarDescription);
}
