#include "app/Main.h"

#include "app/ErrorDisplay.h"
#include "app/Settings.h"
#include "dialogs/About.h"
#include "platform/Errors.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"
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

namespace {

constexpr int DesignLeft = 432;
constexpr int DesignTop = 343;
constexpr int TickIntervalMs = 1000;
// A precise timer never fires early, but a tick a few milliseconds short of the second must still count it.
constexpr qint64 TickSlackMs = 20;

qint64 steadyMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

const QString SettingsSection = QStringLiteral("Settings");

// A tool window has no taskbar entry: one placed wholly outside every screen could never be found again.
bool isOnSomeScreen(const QRect& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen* screen) { return screen->geometry().intersects(frame); });
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

QString TwoDigits(int n)
{
    return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

QString FormatDuration(qint32 seconds)
{
    const int hours = (seconds / 3600) % 24;
    const int minutes = (seconds / 60) % 60;
    return TwoDigits(hours) + QStringLiteral("h ") + TwoDigits(minutes) + QStringLiteral("m ") + TwoDigits(seconds % 60)
        + QStringLiteral("s");
}

int WastedPercent(qint32 wastedSeconds, qint32 totalSeconds)
{
    if (wastedSeconds <= 0 || totalSeconds <= 0)
        return 0;
    if (wastedSeconds >= totalSeconds)
        return 100;

    // Exact integers stand in for the 64-bit significand, so the result does not depend on what long double is.
    __extension__ using u128 = unsigned __int128;
    const u128 wasted = static_cast<u128>(wastedSeconds);
    const u128 total = static_cast<u128>(totalSeconds);
    const u128 top = u128(1) << 64;

    // q = wasted / total rounded to nearest-even with 64 significant bits: q = m * 2^-e with 2^63 <= m < 2^64.
    int e = 63;
    while ((wasted << e) < (total << 63))
        ++e;
    u128 m = (wasted << e) / total;
    const u128 remainder = (wasted << e) % total;
    if (2 * remainder > total || (2 * remainder == total && (m & 1) != 0))
        ++m;
    if (m == top) {
        m >>= 1;
        --e;
    }

    // q * 100 rounded to 64 significant bits the same way, then truncated toward zero.
    u128 product = m * 100;
    int shift = 0;
    while ((product >> shift) >= top)
        ++shift;
    if (shift > 0) {
        const u128 dropped = product & ((u128(1) << shift) - 1);
        const u128 half = u128(1) << (shift - 1);
        product >>= shift;
        if (dropped > half || (dropped == half && (product & 1) != 0))
            ++product;
    }
    return static_cast<int>(product >> (e - shift));
}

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

    createPopupMenu();

    connect(Timer, &QTimer::timeout, this, &TFormMain::TimerTimer);
    connect(ui->ButtonWait, &QPushButton::clicked, this, &TFormMain::ButtonWaitClick);
    ui->ButtonWait->installEventFilter(this);

    FormCreate();
    Timer->start();
}

TFormMain::~TFormMain() = default;

void TFormMain::applyDesign()
{
    // A tool window with a small caption bar that stays above ordinary windows. Changing the flags clears
    // WA_QuitOnClose for tool windows, so it is set again: closing this window must end the program.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    setFixedSize(167, 97);
    move(DesignLeft, DesignTop);

    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11, false));
    const QFont valueFont = DesignFont(QStringLiteral("Courier New"), 13, true);
    for (QLabel* label : {ui->LabelWastedTime, ui->LabelTotalTime, ui->LabelPercent})
        label->setFont(valueFont);
    setTextColor(ui->LabelWastedTime, QColor(0, 0, 255));
    setTextColor(ui->LabelTotalTime, QColor(255, 0, 0));
    setTextColor(ui->LabelPercent, QColor(0, 0, 0));

    // The bar's background colour must show; styles that paint the groove from a pixmap ignore the palette, so
    // the bar keeps to Fusion, which fills it with the Base colour.
    if (style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        fusion->setParent(ui->ProgressBar);
        ui->ProgressBar->setStyle(fusion);
    }

    FButtonHint = ui->ButtonWait->toolTip();
    ui->ButtonWait->setFocus(Qt::OtherFocusReason);
}

void TFormMain::FormCreate()
{
    FLimit = 50;
    FClickCount = 0;
    FTotalSeconds = 0;
    FWastedSeconds = 0;
    FWaiting = false;
    FCreditedUntil = FClock();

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

    const QPoint stored(settings.Left, settings.Top);
    move(isOnSomeScreen(QRect(stored, frameGeometry().size())) ? stored : QPoint(DesignLeft, DesignTop));
}

void TFormMain::FormClose()
{
    // Each write goes to the disk at once; a refused one raises and stops the close.
    WriteSettings(SettingsFilePath(), {x(), y(), FLimit, FHintSetting});
}

void TFormMain::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto named = [](QAction* action, const char* name) {
        action->setObjectName(QLatin1String(name));
        return action;
    };
    About1 = named(PopupMenu1->addAction(QStringLiteral("&About...")), "About1");
    Help1 = named(PopupMenu1->addAction(QStringLiteral("Help...")), "Help1");
    N2 = named(PopupMenu1->addSeparator(), "N2");
    ShowHint1 = named(PopupMenu1->addAction(QStringLiteral("Show Hint")), "ShowHint1");
    ShowHint1->setCheckable(true);

    QMenu* limitMenu = PopupMenu1->addMenu(QStringLiteral("Limit"));
    limitMenu->setObjectName(QStringLiteral("Limit1Menu"));
    Limit1 = named(limitMenu->menuAction(), "Limit1");
    auto* limitGroup = new QActionGroup(limitMenu);
    limitGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    QAction** limitItems[] = {&N101, &N201, &N301, &N401, &N501, &N601, &N701, &N801, &N901};
    for (int i = 0; i < 9; ++i) {
        const int percent = (i + 1) * 10;
        QAction* item = limitMenu->addAction(QString::number(percent) + QStringLiteral("%"));
        item->setObjectName(QStringLiteral("N%1").arg(percent * 10 + 1));
        item->setCheckable(true);
        limitGroup->addAction(item);
        *limitItems[i] = item;
        connect(item, &QAction::triggered, this, [this, item] { Guarded([&] { PercentageClick(item); }); });
    }

    N1 = named(PopupMenu1->addSeparator(), "N1");
    Exit1 = named(PopupMenu1->addAction(QStringLiteral("E&xit")), "Exit1");

    connect(About1, &QAction::triggered, this, &TFormMain::FormDblClick);
    connect(Help1, &QAction::triggered, this, &TFormMain::Help1Click);
    connect(ShowHint1, &QAction::triggered, this, &TFormMain::ShowHint1Click);
    connect(Exit1, &QAction::triggered, this, &TFormMain::Exit1Click);

    // F1 while the menu is open is the window's help request.
    PopupMenu1->installEventFilter(this);
    limitMenu->installEventFilter(this);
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
    const std::pair<qint32, QAction*> items[]
        = {{10, N101}, {20, N201}, {30, N301}, {40, N401}, {50, N501}, {60, N601}, {70, N701}, {80, N801}, {90, N901}};
    for (const auto& [limit, item] : items) {
        if (FLimit == limit)
            FLimitItem = item;
    }
    FLimitItem->setChecked(true);
    ShowHint1->setChecked(FHintSetting);
}

void TFormMain::PercentageClick(QAction* sender)
{
    FLimitItem->setChecked(false);
    FLimitItem = sender;
    FLimitItem->setChecked(true);
    // The item's name carries its limit: N301 is 30 %.
    const QString digits = sender->objectName().mid(1, 2);
    bool ok = false;
    const int limit = digits.toInt(&ok);
    if (!ok)
        throw EQuobbleError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    FLimit = limit;
}

void TFormMain::ShowHint1Click()
{
    // The item toggles its own check mark when chosen; the setting follows it.
    FHintSetting = ShowHint1->isChecked();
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

void TFormMain::popupMenuAt(const QPoint& globalPos)
{
    PopupMenu1->popup(globalPos);
}

void TFormMain::contextMenuEvent(QContextMenuEvent* event)
{
    // Here the menu request comes with the right press; it opens on the release instead, so the press and release
    // reach the button first, as they do where menus open on release.
    if (event->reason() == QContextMenuEvent::Mouse && QGuiApplication::mouseButtons().testFlag(Qt::RightButton)) {
        FMenuOnRelease = true;
    } else {
        popupMenuAt(event->globalPos());
    }
    event->accept();
}

void TFormMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && FMenuOnRelease) {
        FMenuOnRelease = false;
        popupMenuAt(event->globalPosition().toPoint());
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
    // A tick that comes late (a busy machine is exactly when people wait) credits every whole second that has
    // passed since the last credited one, so no time is lost.
    const qint64 now = FClock();
    const qint64 seconds = (now - FCreditedUntil + TickSlackMs) / 1000;
    if (seconds <= 0)
        return;
    FCreditedUntil += seconds * 1000;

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
    if (watched == ui->ButtonWait) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                const std::optional<TMouseButton> button = MouseButtonOf(mouse->button());
                if (!button)
                    break;
                const QPoint at = mouse->position().toPoint();
                Guarded([&] {
                    if (event->type() == QEvent::MouseButtonRelease)
                        ButtonWaitMouseUp(*button, ShiftStateOf(*mouse), at.x(), at.y());
                    else
                        ButtonWaitMouseDown(*button, ShiftStateOf(*mouse), at.x(), at.y());
                });
                break;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMain::closeEvent(QCloseEvent* event)
{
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
}
