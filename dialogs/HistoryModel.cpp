// SPDX-License-Identifier: Unlicense
// THistoryModel: rows, texts, the numbers to sort by, and refreshes that touch only the rows that changed.
#include "dialogs/HistoryModel.h"

#include "core/Alarm.h"
#include "core/Counting.h"

#include <QColor>
#include <QLocale>
#include <algorithm>
#include <utility>

// Feeds a table view from a map of days, with the sorted dates kept beside it so that a row number
// leads to a date and the date to its figures. SetDays and SetDay bring figures in, SetLimit moves
// the mark on the shares, and each signals the cells to read again. The view then calls data(),
// which works out texts, sort values and colours from the stored figures on demand. FDates must
// hold exactly the keys of FDays in ascending order, since rows and binary searches rest on it.
void THistoryModel::SetDays(const THistoryDays& days)
{
    if (days.keys() != FDates) {
        beginResetModel();
        FDays = days;
        FDates = days.keys();
        endResetModel();
        return;
    }
    // The same dates: only the rows whose figures changed (today's, as a rule) are reported to the view.
    for (qsizetype row = 0; row < FDates.size(); ++row) {
        const QDate& date = FDates[row];
        if (FDays.value(date) == days.value(date))
            continue;
        // Stored before the signal, because a connected view may call data() while the signal is
        // being emitted.
        FDays[date] = days.value(date);
        emit dataChanged(index(int(row), hcWasted), index(int(row), hcClicks));
    }
}

void THistoryModel::SetLimit(int limit)
{
    if (limit == FLimit)
        return;
    FLimit = limit;
    // Without rows the last index would be row -1, so nothing is signalled.
    if (!FDates.isEmpty())
        emit dataChanged(index(0, hcShare), index(int(FDates.size()) - 1, hcShare));
}

bool THistoryModel::reachedLimit(const TDayFigures& figures) const
{
    // A total of zero stops here, so an empty day is not marked even at a limit of 0.
    return figures.Total > 0 && LimitReached(WastedPercent64(figures.Wasted, figures.Total), FLimit);
}

void THistoryModel::SetDay(const QDate& date, const TDayFigures& figures)
{
    // The first date not before the new one: with the 1st, 3rd and 5th stored, the 4th finds the
    // 5th and gets row 2. A date later than the others gets the row after the last.
    const auto place = std::lower_bound(FDates.cbegin(), FDates.cend(), date);
    const int row = int(place - FDates.cbegin());
    if (place != FDates.cend() && *place == date) {
        TDayFigures& shown = FDays[date];
        if (shown == figures)
            return;
        const TDayFigures before = std::exchange(shown, figures);
        // Cell by cell: a view repaints one changed cell alone, but the whole of itself for a range of them.
        if (before.Wasted != figures.Wasted)
            emit dataChanged(index(row, hcWasted), index(row, hcWasted));
        if (before.Total != figures.Total)
            emit dataChanged(index(row, hcTotal), index(row, hcTotal));
        const QLocale locale;
        // Compares what the cell shows, not the figures behind it: going from 1 of 4 to 2 of 8
        // leaves the share alone.
        if (ShareText(before.Wasted, before.Total, locale) != ShareText(figures.Wasted, figures.Total, locale)
            || reachedLimit(before) != reachedLimit(figures))
            emit dataChanged(index(row, hcShare), index(row, hcShare));
        if (before.Clicks != figures.Clicks)
            emit dataChanged(index(row, hcClicks), index(row, hcClicks));
        return;
    }
    // Qt needs the announcement before either container changes; both are updated before
    // endInsertRows, when the view may read the new row.
    beginInsertRows(QModelIndex(), row, row);
    FDates.insert(row, date);
    FDays[date] = figures;
    endInsertRows();
}

QModelIndex THistoryModel::IndexOf(const QDate& date, int column) const
{
    const auto place = std::lower_bound(FDates.cbegin(), FDates.cend(), date);
    // The search stops at the next later date when this one is absent, hence the second test.
    if (place == FDates.cend() || *place != date)
        return QModelIndex();
    return index(int(place - FDates.cbegin()), column);
}

int THistoryModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(FDates.size());
}

int THistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : hcColumns;
}

QVariant THistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FDates.size())
        return QVariant();
    const QDate& date = FDates[index.row()];
    const TDayFigures figures = FDays.value(date);
    if (role == Qt::TextAlignmentRole)
        return index.column() == hcDate ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                        : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == SortRole) {
        switch (index.column()) {
            case hcDate:
                return date;
            case hcWasted:
                return figures.Wasted;
            case hcTotal:
                return figures.Total;
            case hcShare:
                // The unrounded fraction, 900 of 3600 giving 0.25, so shares with equal texts
                // still sort apart; a day without a total sorts as 0.
                return figures.Total > 0 ? double(figures.Wasted) / double(figures.Total) : 0.0;
            default:
                return figures.Clicks;
        }
    }
    // Comes before the general texts so the accessible text can mention the limit; the display
    // role falls through and keeps the plain share.
    if (index.column() == hcShare && reachedLimit(figures)) {
        // As the main window's bar shows it: light yellow, under the dark text it was made for on any palette.
        if (role == Qt::BackgroundRole)
            return AlarmColour();
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return ShareText(figures.Wasted, figures.Total, QLocale()) + QStringLiteral(", the limit reached");
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return QVariant();
    switch (index.column()) {
        case hcDate:
            return date.toString(Qt::ISODate);
        case hcWasted:
            return FormatHours(figures.Wasted);
        case hcTotal:
            return FormatHours(figures.Total);
        case hcShare:
            return ShareText(figures.Wasted, figures.Total, QLocale());
        default:
            return QString::number(figures.Clicks);
    }
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of TColumn, whose hcColumns bounds the lookup.
    static const char* const names[] = {"Date", "Wasted", "Total", "Share", "Clicks"};
    return section >= 0 && section < hcColumns ? QString::fromLatin1(names[section]) : QVariant();
}
