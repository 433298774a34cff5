#include "app/Main.h"

#include "app/ErrorDisplay.h"
#include "platform/Fonts.h"
#include "ui_FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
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

QFont pixelFont(const QString& family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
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

    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11, false));
    const QFont valueFont = pixelFont(QStringLiteral("Courier New"), 13, true);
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

    setButtonShowHint(FHintSetting);
    ui->ButtonWait->setText(QStringLiteral("Click Me"));
    setBarColor(palette().color(QPalette::Button));
}

void TFormMain::FormClose() { }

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
