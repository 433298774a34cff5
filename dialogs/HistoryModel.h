// SPDX-License-Identifier: GPL-3.0-or-later
// THistoryModel: every recorded day as a table row.
#pragma once

#include "core/History.h"

#include <QAbstractTableModel>

// Every recorded day as a table row: date, wasted, total, share, clicks. The display role holds the texts the
// main window uses; the sort role the numbers, so the columns sort as numbers and dates. Refreshing it with the
// same days changes nothing, and a changed day changes only its own row, so a view of it does not flicker.
class THistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn { hcDate, hcWasted, hcTotal, hcShare, hcClicks, hcColumns };
    static constexpr int SortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void SetDays(const THistoryDays& days);
    // One day's figures: its row changes, or a new row comes in at its place; no other row is looked at.
    void SetDay(const QDate& date, const TDayFigures& figures);
    // The cell of a date's row; invalid for a date without a row.
    QModelIndex IndexOf(const QDate& date, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QDate> FDates; // ascending
    THistoryDays FDays;
};
