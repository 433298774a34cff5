// SPDX-License-Identifier: GPL-3.0-or-later
// THistoryChart: the last 30 days as bars.
#pragma once

#include "core/History.h"
#include "core/HistoryScale.h"
#include "core/Settings.h"

#include <QWidget>

// A bar chart of the last 30 days: each day's total time as a bar, its wasted part in a second colour, and the days
// whose wasted share reached the limit on a light-yellow background, as the main window's bar shows it. Drawn in the
// palette's colours, so it suits a dark desktop, and as shapes, so it stays crisp on a high-density screen.
class THistoryChart : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Days = 30;

    explicit THistoryChart(QWidget* parent = nullptr);

    // The figures to show, the limit in percent and the last day of the chart; repaints only when something
    // changed, so refreshing it once a second costs nothing while the figures stand still.
    void SetDays(const THistoryDays& days, int limit, const QDate& today);
    // One day's figures; repaints that day's bar alone unless the scale changed with it.
    void SetDay(const QDate& date, const TDayFigures& figures);

    // Where the bar of a day is, and the day a point falls on; an invalid date outside the days shown.
    QRect BarArea(const QDate& date) const;
    QDate DayAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect plotArea() const;
    // BarArea on a plot measured once: measuring it takes the font's metrics.
    QRect barArea(const QDate& date, const QRect& plot) const;
    THourScale scale() const;
    QColor totalColour() const;
    QColor wastedColour() const;
    void drawLegend(QPainter& painter, const QRect& plot);
    void drawGrid(QPainter& painter, const QRect& plot);
    void drawBars(QPainter& painter, const QRect& plot);
    void drawDateAxis(QPainter& painter, const QRect& plot);

    THistoryDays FDays; // the days shown only
    int FLimit = DefaultLimit;
    QDate FToday;
    bool FTextsToo = true; // the repaint reaches beyond the plot: the axes' and legend's texts are drawn too
};
