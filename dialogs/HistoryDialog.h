// SPDX-License-Identifier: Unlicense
// THistoryDialog, the History window.
#pragma once

#include "core/Causes.h"
#include "core/History.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QSortFilterProxyModel;
class QTabWidget;
class TCausesView;
class THistoryModel;

namespace Ui {
class THistoryDialog;
}

// Each day's waiting over the runs: totals for today, the last 7 and 30 days and all time, a chart of the last days
// and a table of every recorded day; the record can be exported as CSV and its folder opened. A window of its own,
// not modal and not kept above its owner: it opens beside the main window, which refreshes it once a second while it
// is shown and, being always on top, stays in sight over it.
class THistoryDialog : public QDialog
{
    Q_OBJECT

public:
    // The owner is the window it opens beside; it does not own the dialog.
    explicit THistoryDialog(QWidget* owner = nullptr);
    ~THistoryDialog() override;

    // What to show: the days recorded, the alarm limit in percent, and today's date.
    void SetDays(const THistoryDays& days, int limit, const QDate& today);
    // One day's figures changed (today's, as a rule): only what shows them is updated, so a refresh costs the same
    // whatever the size of the record.
    void SetDay(const QDate& date, const TDayFigures& figures);
    // How many lines of the file could not be read, or why the file could not be read at all; said under the totals,
    // and nothing when both are empty.
    void SetUnread(qsizetype lines, const QString& failure);
    // The text Export writes, and the folder Open Folder opens.
    void SetSource(std::function<QByteArray()> csv, const QString& folder);
    // Where "What kept you waiting" takes the causes from: every day's, when the days are set; one day's, when a day
    // changes; and the text Export Causes writes. Without it the section is not shown.
    void SetCausesSource(std::function<TCauseDays()> causes,
                         std::function<TDayCauses(const QDate&)> dayCauses,
                         std::function<QByteArray()> csv);
    TCausesView* CausesView() const { return FCausesView; }

    // Writes the history as CSV to path, through a temporary copy that replaces the file only once complete; a
    // failure leaves the file as it was, is reported in a message box, "Unable to write to <path>: <reason>", and
    // gives false.
    bool ExportTo(const QString& path);
    // The same for the causes.
    bool ExportCausesTo(const QString& path);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Export();
    void ExportCauses();
    bool writeExport(const QString& path, const QByteArray& bytes);
    void OpenFolder();
    void buildTotals();
    void showTotals();
    void fitTotals();
    void fitColumns();

    std::unique_ptr<Ui::THistoryDialog> ui;
    THistoryModel* FModel;
    QSortFilterProxyModel* FSorted;
    QList<QList<QLabel*>> FTotals; // a row per period: wasted, total, share
    THistoryDays FDays;
    QDate FToday;
    TDayFigures FAllButToday; // every day but today, added up once per SetDays
    TDayFigures FWidest; // the largest figures in the table, whose texts the columns are as wide as
    QString FWidestShare; // the longest share text in the table
    std::function<QByteArray()> FCsv;
    QString FFolder;
    QTabWidget* FTabs; // every day, and what kept the person waiting
    TCausesView* FCausesView;
    std::function<TCauseDays()> FCauses;
    std::function<TDayCauses(const QDate&)> FDayCauses;
    std::function<QByteArray()> FCausesCsv;
    QPointer<QWidget> FOwner;
    bool FPlaced = false; // shown once: the place is the person's from then on
};
