// SPDX-License-Identifier: Unlicense
// THistoryChart: the last days as bars, as many as its width holds.
#pragma once

#include "core/History.h"
#include "core/HistoryScale.h"
#include "core/Settings.h"

#include <QWidget>

// A bar chart of the last days, 30 at least and more as the chart is widened: each day's total time as a bar, its
// wasted part in a second colour, and for a day whose wasted share reached the limit that part in the main window's
// light yellow, outlined, so the mark reads as no more time than the day had. Drawn in the palette's colours, so it
// suits a dark desktop, and as shapes, so it stays crisp on a high-density screen.
class THistoryChart : public QWidget
{
    Q_OBJECT

public:
    // The days shown at the least and at the most, and the width a day's slot is given when the chart is widened.
    static constexpr int MinDays = 30;
    static constexpr int MaxDays = 366;
    static constexpr int SlotWidth = 14;

    explicit THistoryChart(QWidget* parent = nullptr);

    // The figures to show, the limit in percent and the last day of the chart; repaints only when something
    // changed, so refreshing it once a second costs nothing while the figures stand still.
    void SetDays(const THistoryDays& days, int limit, const QDate& today);
    // One day's figures; repaints that day's bar alone unless the scale changed with it.
    void SetDay(const QDate& date, const TDayFigures& figures);

    // Where the bar of a day is, and the day a point falls on; an invalid date outside the days shown.
    QRect BarArea(const QDate& date) const;
    QDate DayAt(const QPoint& point) const;

    // How many days the chart shows now.
    int ShownDays() const { return FShownDays; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The plot before its width is cut to whole slots.
    QRect roughPlotArea() const;
    void countShownDays();
    QRect plotArea() const;
    // BarArea on a plot measured once: measuring it takes the font's metrics.
    QRect barArea(const QDate& date, const QRect& plot) const;
    THourScale scale() const;
    bool reachedLimit(const TDayFigures& figures) const;
    // A wasted part that reached the limit: outlined in the wasted colour, filled with the alarm colour.
    void drawAlarmBox(QPainter& painter, const QRect& box);
    QColor totalColour() const;
    QColor wastedColour() const;
    void drawLegend(QPainter& painter, const QRect& plot);
    void drawGrid(QPainter& painter, const QRect& plot);
    void drawBars(QPainter& painter, const QRect& plot);
    void drawDateAxis(QPainter& painter, const QRect& plot);

    THistoryDays FDays; // the days the chart can show at its widest only
    int FShownDays = MinDays;
    int FLimit = DefaultLimit;
    QDate FToday;
    bool FTextsToo = true; // the repaint reaches beyond the plot: the axes' and legend's texts are drawn too
};
