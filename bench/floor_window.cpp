// SPDX-License-Identifier: Unlicense
// The floor: what any Qt program pays to show the main window's text. The same tool window, its six labels, button
// and bar, built in code with the same fonts and texts, and nothing else: no settings file, menu, dialog, icon,
// cursor or signal handling. With --tick the total label changes once a second, as the real one does while idle.
#include "FirstFrameProbe.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstring>

namespace {

QLabel* addLabel(QWidget* window, const QString& text, const QRect& place, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(text, window);
    label->setGeometry(place);
    label->setAlignment(alignment | Qt::AlignTop);
    return label;
}

QLabel*
addValueLabel(QWidget* window, const QString& text, const QRect& place, const QColor& colour, Qt::Alignment alignment)
{
    QLabel* label = addLabel(window, text, place, alignment);
    label->setFont(DesignFont(QStringLiteral("Courier New"), 13, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QString hoursMinutesSeconds(int seconds)
{
    return QStringLiteral("%1h %2m %3s")
        .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char* argv[])
{
    TFirstFrameProbe::ReadCommandLine(argc, argv);
    bool tick = false;
    for (int i = 1; i < argc; ++i)
        tick = tick || std::strcmp(argv[i], "--tick") == 0;

    QApplication application(argc, argv);
    TFirstFrameProbe::Mark("app");

    InstallFontSubstitutes();
    QWidget window;
    window.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Changing the flags of a parentless tool window clears this; without it closing would not end the program.
    window.setAttribute(Qt::WA_QuitOnClose, true);
    window.setFixedSize(167, 97);
    window.setWindowTitle(QStringLiteral("Quobble"));
    window.setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11));

    addLabel(&window, QStringLiteral("Wasted"), QRect(24, 4, 37, 13));
    addLabel(&window, QStringLiteral("Total"), QRect(37, 16, 24, 13));
    const QString zero = hoursMinutesSeconds(0);
    addValueLabel(&window, zero, QRect(72, 4, 88, 16), QColor(0, 0, 255), Qt::AlignRight);
    QLabel* total = addValueLabel(&window, zero, QRect(72, 16, 88, 16), QColor(255, 0, 0), Qt::AlignRight);
    addValueLabel(&window, QStringLiteral("00%"), QRect(72, 28, 24, 16), QColor(0, 0, 0), Qt::AlignLeft);
    addLabel(&window, QStringLiteral("Percentage"), QRect(6, 28, 55, 13));

    auto* button = new QPushButton(QStringLiteral("Click Me"), &window);
    button->setGeometry(4, 48, 157, 45);
    button->setAutoDefault(false);
    button->setFocus(Qt::OtherFocusReason);

    auto* bar = new QProgressBar(&window);
    bar->setGeometry(104, 33, 57, 9);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);

    QTimer timer;
    int seconds = 0;
    if (tick) {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] { total->setText(hoursMinutesSeconds(++seconds)); });
        timer.start(1000);
    }
    TFirstFrameProbe::Mark("form");

    TFirstFrameProbe probe(&window);
    window.show();
    TFirstFrameProbe::Mark("show");

    return QApplication::exec();
}
