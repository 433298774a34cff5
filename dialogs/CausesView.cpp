// SPDX-License-Identifier: Unlicense
// TCausesView: the selector, the ranked rows with their bars, and their texts for a screen reader.
#include "dialogs/CausesView.h"

#include "core/Counting.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct TCausePeriod
{
    const char* Name;
    int Days; // 0: all time
};

constexpr TCausePeriod CausePeriods[] = {{"Today", 1}, {"Last 7 days", 7}, {"Last 30 days", 30}, {"All time", 0}};

enum TColumn { ccCause, ccTime, ccShare, ccBar, ccColumns };

} // namespace

TCausesView::TCausesView(QWidget* parent)
    : QWidget(parent), FPeriod(new QComboBox(this)), FTable(new QTableWidget(0, ccColumns, this))
{
    setObjectName(QStringLiteral("Causes"));
    setAccessibleName(QStringLiteral("What kept you waiting"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Period:"), this);
    label->setBuddy(FPeriod);
    top->addWidget(label);
    FPeriod->setObjectName(QStringLiteral("CausesPeriod"));
    FPeriod->setAccessibleName(QStringLiteral("Period of the causes"));
    for (const TCausePeriod& period : CausePeriods)
        FPeriod->addItem(QLatin1String(period.Name));
    top->addWidget(FPeriod);
    top->addStretch();
    auto* exportButton = new QPushButton(QStringLiteral("Export Causes..."), this);
    exportButton->setObjectName(QStringLiteral("ExportCausesButton"));
    exportButton->setAutoDefault(false);
    top->addWidget(exportButton);
    layout->addLayout(top);

    FTable->setObjectName(QStringLiteral("CausesTable"));
    FTable->setAccessibleName(QStringLiteral("What kept you waiting"));
    FTable->setHorizontalHeaderLabels(
        {QStringLiteral("Cause"), QStringLiteral("Time"), QStringLiteral("Share"), QString()});
    FTable->verticalHeader()->hide();
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setFocusPolicy(Qt::StrongFocus);
    // Rows as high as a line of text: eleven of them leave the table of days room below.
    FTable->verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 6);
    FTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->horizontalHeader()->setSectionResizeMode(ccCause, QHeaderView::ResizeToContents);
    FTable->horizontalHeader()->setSectionResizeMode(ccTime, QHeaderView::ResizeToContents);
    FTable->horizontalHeader()->setSectionResizeMode(ccShare, QHeaderView::ResizeToContents);
    // A row at the least, so the window still fits a small screen; a taller window shows all eleven.
    FTable->setMinimumHeight(FTable->horizontalHeader()->sizeHint().height()
                             + FTable->verticalHeader()->defaultSectionSize() + 2 * FTable->frameWidth());
    layout->addWidget(FTable);

    connect(FPeriod, &QComboBox::currentIndexChanged, this, &TCausesView::periodChosen);
    connect(exportButton, &QPushButton::clicked, this, &TCausesView::ExportRequested);
}

void TCausesView::SetRecord(const THistoryDays& days, const TCauseDays& causes, const QDate& today)
{
    FDays = days;
    FCauses = causes;
    FToday = today;
    FTodayFigures = days.value(today);
    FTodayCauses = causes.value(today);
    periodChosen();
}

void TCausesView::SetToday(const TDayFigures& figures, const TDayCauses& causes)
{
    if (figures == FTodayFigures && causes == FTodayCauses)
        return;
    FTodayFigures = figures;
    FTodayCauses = causes;
    showRows();
}

void TCausesView::periodChosen()
{
    const TCausePeriod& period = CausePeriods[std::max(0, FPeriod->currentIndex())];
    const QDate first = period.Days == 0 ? (FDays.isEmpty() ? FToday : std::min(FDays.firstKey(), FToday))
                                         : FToday.addDays(1 - period.Days);
    FBeforeToday = MakeReport(FDays, FCauses, {first, FToday.addDays(-1)});
    showRows();
}

void TCausesView::showRows()
{
    // The days before today as summed, with today's as they are now.
    THistoryDays days {{FToday, FTodayFigures}};
    TCauseDays causes {{FToday, FTodayCauses}};
    const TCauseReport today = MakeReport(days, causes, {FToday, FToday});
    TDayCauses sum;
    for (const TRankedCause& cause : FBeforeToday.Causes)
        sum[cause.Cause] += cause.Seconds;
    for (const TRankedCause& cause : today.Causes)
        sum[cause.Cause] += cause.Seconds;
    const qint64 wasted = FBeforeToday.Wasted + today.Wasted;
    QList<TRankedCause> ranked;
    for (auto cause = sum.begin(); cause != sum.end(); ++cause)
        ranked.append({cause.key(), cause.value()});
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const TRankedCause& a, const TRankedCause& b) { return a.Seconds > b.Seconds; });
    ranked = TopCauses(ranked, ShownCauses);

    FTable->setRowCount(int(ranked.size()));
    for (int row = 0; row < ranked.size(); ++row) {
        const TRankedCause& cause = ranked[row];
        const int percent = SharePercent(cause.Seconds, wasted);
        const QString texts[] = {cause.Cause, FormatHours(cause.Seconds), ShareText(cause.Seconds, wasted, QLocale())};
        // Each cell says what it is, so a screen reader reads a row whole: "make, 01h 10m 00s, 70% of the wasted
        // time".
        const QString sentence = QStringLiteral("%1, %2, %3 of the wasted time").arg(texts[0], texts[1], texts[2]);
        for (int column = ccCause; column <= ccShare; ++column) {
            QTableWidgetItem* item = FTable->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                FTable->setItem(row, column, item);
            }
            item->setText(texts[column]);
            item->setData(Qt::AccessibleDescriptionRole, sentence);
            item->setTextAlignment(column == ccCause ? Qt::AlignLeft | Qt::AlignVCenter
                                                     : Qt::AlignRight | Qt::AlignVCenter);
        }
        auto* bar = qobject_cast<QProgressBar*>(FTable->cellWidget(row, ccBar));
        if (!bar) {
            bar = new QProgressBar(FTable);
            bar->setRange(0, 100);
            bar->setTextVisible(false);
            FTable->setCellWidget(row, ccBar, bar);
        }
        bar->setValue(percent);
        bar->setAccessibleName(sentence);
    }
}

QStringList TCausesView::RowTexts() const
{
    QStringList rows;
    for (int row = 0; row < FTable->rowCount(); ++row) {
        QStringList cells;
        for (int column = ccCause; column <= ccShare; ++column)
            cells << FTable->item(row, column)->text();
        rows << cells.join(u'|');
    }
    return rows;
}
