// SPDX-License-Identifier: Unlicense
// THistoryChart: the scale, the bars and the alarm days, drawn in the palette's colours.
#include "dialogs/HistoryChart.h"

#include "core/Alarm.h"
#include "core/Contrast.h"
#include "core/Counting.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

namespace {

// Draws a record of days as bars on an hour scale and answers which day lies under the pointer.
// The days enter through SetDays, or SetDay for a single one, and are kept in FDays with FToday as
// the right-hand end; both calls ask for a repaint only where the picture changes. The widget's
// width decides FShownDays, and plotArea cuts the plot into that many equal slots. Painting,
// tooltips and partial repaints share this geometry, so a bar, its tooltip and its repainted area
// agree. SetDays has to come first, since SetDay ignores everything until FToday is valid.
constexpr int Gap = 6; // around the plot, and between the axes and their labels

// Share is the part of a, the rest is b: black over white at 0.25 gives a light grey of 0.75 in
// each channel. Alpha is not carried over, so the result is opaque.
QColor blend(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}

QString dayText(const QDate& date)
{
    return date.toString(QStringLiteral("MM-dd"));
}

} // namespace

THistoryChart::THistoryChart(QWidget* parent) : QWidget(parent)
{
    // Qt then no longer clears the background, so paintEvent has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Last %1 days").arg(FShownDays));
    setAccessibleDescription(QStringLiteral("Each day's total time as a bar, its wasted part in a second colour, or in "
                                            "light yellow where the day's share reached the limit. The table below "
                                            "holds the same figures."));
}

void THistoryChart::SetDays(const THistoryDays& days, int limit, const QDate& today)
{
    // Only the days the chart can show are kept: comparing and copying them costs the same whatever the size of the
    // record.
    THistoryDays shown;
    // The window is MaxDays long with today included, hence 1 - MaxDays. Days after today are
    // dropped here and refused in SetDay, which lets scale() run to the end of FDays.
    for (auto day = days.lowerBound(today.addDays(1 - MaxDays)); day != days.end() && day.key() <= today; ++day)
        shown.insert(shown.cend(), day.key(), day.value());
    if (shown == FDays && limit == FLimit && today == FToday)
        return;
    FDays = shown;
    FLimit = limit;
    FToday = today;
    update();
}

void THistoryChart::SetDay(const QDate& date, const TDayFigures& figures)
{
    // A day missing from FDays reads as default figures, so sending such figures for an unrecorded
    // day counts as no change.
    if (!FToday.isValid() || date > FToday || date <= FToday.addDays(-MaxDays) || FDays.value(date) == figures)
        return;
    // Taken before the figures are stored, as scale() reads FDays and the old top would be lost
    // afterwards.
    const qint64 top = scale().TopSeconds();
    FDays[date] = figures;
    // A day older than the chart now shows is stored but needs no repaint; it appears once the
    // chart is widened.
    if (date <= FToday.addDays(-FShownDays))
        return;
    // With the same top every other bar keeps its height. BarArea spans the full height of the
    // plot, so a bar that shrank is erased as well.
    if (scale().TopSeconds() == top)
        update(BarArea(date));
    else
        update();
}

QSize THistoryChart::sizeHint() const
{
    return QSize(MinDays * SlotWidth + 60, 180);
}

QSize THistoryChart::minimumSizeHint() const
{
    return QSize(MinDays * 4 + 60, 100);
}

void THistoryChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    countShownDays();
}

void THistoryChart::countShownDays()
{
    // A rough plot 700 pixels wide gives 50 days. Below 420 the count stays at 30 and the slots
    // become narrower than SlotWidth instead. The rough area is used because plotArea itself
    // depends on FShownDays.
    const int days = std::clamp(roughPlotArea().width() / SlotWidth, MinDays, MaxDays);
    if (days == FShownDays)
        return;
    FShownDays = days;
    setAccessibleName(QStringLiteral("Last %1 days").arg(FShownDays));
    update();
}

QRect THistoryChart::roughPlotArea() const
{
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("000h")) + 2 * Gap;
    const int bottom = metrics.height() + 2 * Gap;
    // Room above for the legend, and on the right for half of today's date under the last bar.
    const int top = metrics.height() + 2 * Gap;
    const int right = metrics.horizontalAdvance(QStringLiteral("00-00")) / 2 + Gap;
    return rect().adjusted(left, top, -right, -bottom);
}

QRect THistoryChart::plotArea() const
{
    QRect plot = roughPlotArea();
    // Whole pixels for every day's slot, so no bar is a pixel wider than another.
    const int slot = std::max(1, plot.width() / FShownDays);
    // The pixels left over go to the left side, so today's slot stays at the right edge: 425
    // pixels for 30 days give slots of 14, and the left edge moves in by 5.
    plot.setLeft(plot.right() + 1 - slot * FShownDays);
    return plot;
}

// Only the shown days count, so widening the chart can bring in an older, larger day and change
// the scale.
THourScale THistoryChart::scale() const
{
    qint64 most = 0;
    for (auto day = FDays.lowerBound(FToday.addDays(1 - FShownDays)); day != FDays.end(); ++day)
        most = std::max(most, day->Total);
    return THourScale::Above(most);
}

QRect THistoryChart::BarArea(const QDate& date) const
{
    return barArea(date, plotArea());
}

QRect THistoryChart::barArea(const QDate& date, const QRect& plot) const
{
    // Today has the last index: with 30 days shown it is 29, and the day 29 days back is 0. A
    // later date gives 30 or more and an older one a negative index, and both get an empty
    // rectangle.
    const qint64 index = FToday.isValid() ? FShownDays - 1 - date.daysTo(FToday) : -1;
    if (index < 0 || index >= FShownDays)
        return QRect();
    const int slot = plot.width() / FShownDays;
    // The space between bars shrinks with the slot: 14 pixels leave a bar of 12, 4 leave 3, and a
    // slot under 3 is filled whole.
    const int gap = slot >= 6 ? 2 : (slot >= 3 ? 1 : 0);
    return QRect(plot.left() + int(index) * slot + gap / 2, plot.top(), std::max(1, slot - gap), plot.height());
}

QDate THistoryChart::DayAt(const QPoint& point) const
{
    const QRect plot = plotArea();
    if (!FToday.isValid() || !plot.contains(point))
        return QDate();
    // The plot is a whole number of slots wide, at least a pixel each, so the division is never by
    // zero and the index stays below FShownDays. The space beside a bar belongs to its day: 30
    // pixels in, at 14 a slot, is index 2.
    const int index = (point.x() - plot.left()) / (plot.width() / FShownDays);
    return FToday.addDays(index - FShownDays + 1);
}

bool THistoryChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QDate date = DayAt(help->pos());
        if (!date.isValid()) {
            QToolTip::hideText();
            return true;
        }
        const TDayFigures figures = FDays.value(date);
        QString text = QStringLiteral("%1: wasted %2 of %3, %4")
                           .arg(date.toString(Qt::ISODate), FormatHours(figures.Wasted), FormatHours(figures.Total),
                                ShareText(figures.Wasted, figures.Total, locale()));
        if (reachedLimit(figures))
            text += QStringLiteral(", the limit reached");
        // Given the bar's rectangle, Qt hides the tip once the pointer leaves it, so the next day
        // gets its own text.
        QToolTip::showText(help->globalPos(), text, this, BarArea(date));
        return true;
    }
    return QWidget::event(event);
}

void THistoryChart::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    const QRect plot = plotArea();
    // Today's bar repainted alone, once a second, leaves the texts around the plot as they are: laying them out
    // again was most of what a repaint cost.
    FTextsToo = !plot.contains(event->rect());
    // The grid goes first so that the bars cover its lines. Both are drawn in full even for one
    // bar, as Qt clips the painting to the exposed area.
    drawGrid(painter, plot);
    drawBars(painter, plot);
    if (FTextsToo) {
        drawDateAxis(painter, plot);
        drawLegend(painter, plot);
    }
}

void THistoryChart::drawGrid(QPainter& painter, const QRect& plot)
{
    const QColor text = palette().color(QPalette::Text);
    const QColor faint = blend(text, palette().color(QPalette::Base), 0.25);
    const THourScale lines = scale();
    painter.setFont(font());
    for (int step = 0; step <= lines.Steps; ++step) {
        const int y = plot.bottom() - int((plot.height() - 1) * step / lines.Steps);
        painter.setPen(step == 0 ? text : faint);
        painter.drawLine(plot.left(), y, plot.right(), y);
        if (!FTextsToo)
            continue;
        const QString label = QStringLiteral("%1h").arg(step * lines.HoursPerStep);
        painter.setPen(text);
        const QRect box(0, y - fontMetrics().height() / 2, plot.left() - Gap, fontMetrics().height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

void THistoryChart::drawBars(QPainter& painter, const QRect& plot)
{
    const qint64 top = scale().TopSeconds();
    const QColor total = totalColour();
    const QColor wasted = wastedColour();
    for (int i = 0; i < FShownDays; ++i) {
        const QDate date = FToday.addDays(i - FShownDays + 1);
        const TDayFigures figures = FDays.value(date);
        const QRect slot = barArea(date, plot);
        const auto height = [&](qint64 seconds) {
            return ScaledHeight(seconds, top, plot.height() - 1);
        };
        const int totalHeight = height(figures.Total);
        const int wastedHeight = height(figures.Wasted);
        // The rectangle ends one row above plot.bottom(), leaving the zero line visible. The
        // wasted part rises from the same base over the total, so it has to be drawn second.
        painter.fillRect(QRect(slot.left(), plot.bottom() - totalHeight, slot.width(), totalHeight), total);
        const QRect wastedPart(slot.left(), plot.bottom() - wastedHeight, slot.width(), wastedHeight);
        if (reachedLimit(figures))
            drawAlarmBox(painter, wastedPart);
        else
            painter.fillRect(wastedPart, wasted);
    }
}

bool THistoryChart::reachedLimit(const TDayFigures& figures) const
{
    // A day with no time at all has no share to compare and is never marked, whatever the limit.
    return figures.Total > 0 && LimitReached(WastedPercent64(figures.Wasted, figures.Total), FLimit);
}

void THistoryChart::drawAlarmBox(QPainter& painter, const QRect& box)
{
    // Light yellow inside the wasted colour's outline: on a light background the yellow alone would hardly show.
    if (box.isEmpty())
        return;
    painter.fillRect(box, wastedColour());
    // A box up to 2 pixels wide or high has no inside and stays in the outline's colour alone.
    if (box.width() > 2 && box.height() > 2)
        painter.fillRect(box.adjusted(1, 1, -1, -1), AlarmColour());
}

QColor THistoryChart::wastedColour() const
{
    // The highlight of a dark palette is often too dark to tell from the base colour.
    return ReadableColor(palette().color(QPalette::Highlight), palette().color(QPalette::Base),
                         palette().color(QPalette::Text));
}

QColor THistoryChart::totalColour() const
{
    return blend(palette().color(QPalette::Text), palette().color(QPalette::Base), 0.45);
}

void THistoryChart::drawLegend(QPainter& painter, const QRect& plot)
{
    const QFontMetrics metrics = fontMetrics();
    const int box = metrics.ascent() - 2;
    int x = plot.left();
    const int y = Gap / 2;
    const std::pair<QColor, QString> entries[] = {{totalColour(), QStringLiteral("total")},
                                                  {wastedColour(), QStringLiteral("wasted")},
                                                  {AlarmColour(), QStringLiteral("wasted, limit reached")}};
    for (const auto& [colour, name] : entries) {
        const QRect swatch(x, y + (metrics.height() - box) / 2, box, box);
        // The alarm entry goes through the same drawing as the bars, so its swatch shows the
        // outline too.
        if (colour == AlarmColour())
            drawAlarmBox(painter, swatch);
        else
            painter.fillRect(swatch, colour);
        x += box + Gap / 2;
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(x, y, metrics.horizontalAdvance(name), metrics.height()), Qt::AlignLeft, name);
        x += metrics.horizontalAdvance(name) + 2 * Gap;
    }
}

void THistoryChart::drawDateAxis(QPainter& painter, const QRect& plot)
{
    // Dates counted back from today, as far apart as their labels need.
    const int slot = plot.width() / FShownDays;
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("00-00")) + Gap;
    // Rounded up to whole slots so that labels cannot overlap: a label of 41 pixels over slots of
    // 14 gives every third day. Counting from today keeps today labelled at any width.
    const int every = std::max(1, (labelWidth + slot - 1) / slot);
    painter.setPen(palette().color(QPalette::Text));
    for (int back = 0; back < FShownDays; back += every) {
        const QDate date = FToday.addDays(-back);
        const QRect bar = BarArea(date);
        const QRect box(bar.center().x() - labelWidth / 2, plot.bottom() + Gap / 2, labelWidth, fontMetrics().height());
        if (box.left() < plot.left() - labelWidth / 2)
            break;
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, dayText(date));
    }
}
