// SPDX-License-Identifier: Unlicense
// TCausesView: the History window's "What kept you waiting": a period's causes ranked, each with its time, its share
// of the period's wasted time and a bar.
#pragma once

#include "core/Report.h"

#include <QWidget>

class QComboBox;
class QTableWidget;

// One selector (today, the last 7 days, the last 30 days, all time) and the top causes of that period with the rest
// as "other". The days before today are summed once when the record changes or another period is chosen; a second
// of today's changes only today's causes, so the view costs the same whatever the size of the record.
class TCausesView : public QWidget
{
    Q_OBJECT

public:
    // The most causes shown by name; the rest are one row, "other".
    static constexpr qsizetype ShownCauses = 10;

    explicit TCausesView(QWidget* parent = nullptr);

    // The whole record: every day's figures and causes.
    void SetRecord(const THistoryDays& days, const TCauseDays& causes, const QDate& today);
    // Today's figures and causes changed.
    void SetToday(const TDayFigures& figures, const TDayCauses& causes);

    // The rows as shown, "cause|time|share" each, for the tests and the screen reader's check.
    QStringList RowTexts() const;
    QComboBox* PeriodSelector() const { return FPeriod; }

signals:
    // The person asked for the causes as CSV.
    void ExportRequested();

private:
    // The period chosen, its days before today summed again.
    void periodChosen();
    void showRows();

    QComboBox* FPeriod;
    QTableWidget* FTable;
    THistoryDays FDays;
    TCauseDays FCauses;
    QDate FToday;
    TCauseReport FBeforeToday; // the chosen period's days before today
    TDayFigures FTodayFigures;
    TDayCauses FTodayCauses;
};
