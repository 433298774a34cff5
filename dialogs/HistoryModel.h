// SPDX-License-Identifier: Unlicense
// THistoryModel: every recorded day as a table row.
#pragma once

#include "core/History.h"
#include "core/Settings.h"

#include <QAbstractTableModel>

// Every recorded day as a table row: date, wasted, total, share, clicks. The display role holds the texts (the
// durations as the main window writes them, the share as a plain percentage of the locale); the sort role the
// numbers, so the columns sort as numbers and dates. A day whose share reached the limit has its share on the alarm
// colour, and says so to a screen reader and in its tooltip. Refreshing it with the same days changes nothing, and a
// changed day changes only its own row, so a view of it does not flicker.
class THistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn { hcDate, hcWasted, hcTotal, hcShare, hcClicks, hcColumns };
    static constexpr int SortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void SetDays(const THistoryDays& days);
    // The alarm limit in percent; the shares marked change with it.
    void SetLimit(int limit);
    // One day's figures: its row changes, or a new row comes in at its place; no other row is looked at.
    void SetDay(const QDate& date, const TDayFigures& figures);
    // The cell of a date's row; invalid for a date without a row.
    QModelIndex IndexOf(const QDate& date, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool reachedLimit(const TDayFigures& figures) const;

    QList<QDate> FDates; // ascending
    THistoryDays FDays;
    int FLimit = DefaultLimit;
};
