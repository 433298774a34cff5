// SPDX-License-Identifier: Unlicense
// THistoryDialog: the totals, the chart, the table, Export, Open Folder and its place beside the main window.
#include "dialogs/HistoryDialog.h"

#include "controls/FormDesign.h"
#include "core/Counting.h"
#include "dialogs/CausesView.h"
#include "dialogs/HistoryModel.h"
#include "platform/LockedFile.h"
#include "platform/ShellOpen.h"
#include "ui_HistoryDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

struct TPeriod
{
    const char* Name;
    int Days; // 0: all time
};

constexpr TPeriod Periods[] = {{"Today", 1}, {"Last 7 days", 7}, {"Last 30 days", 30}, {"All time", 0}};

} // namespace

THistoryDialog::THistoryDialog(QWidget* owner)
    : QDialog(nullptr)
    , ui(std::make_unique<Ui::THistoryDialog>())
    , FModel(new THistoryModel(this))
    , FSorted(new QSortFilterProxyModel(this))
    , FTabs(new QTabWidget(this))
    , FCausesView(new TCausesView(this))
{
    ui->setupUi(this);
    // Not the main window's child: the window manager keeps a child above its parent, and the always-on-top main
    // window must stay above this one even when it is moved over it. Nor does it keep the program running.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    FOwner = owner;
    // Never smaller than its contents at the desktop's font.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
    buildTotals();
    ui->Unread->hide();

    FSorted->setSourceModel(FModel);
    FSorted->setSortRole(THistoryModel::SortRole);
    ui->Table->setModel(FSorted);
    ui->Table->verticalHeader()->hide();
    // Every column as wide as its texts at the desktop's font (fitColumns); the dialog grows to show them whole.
    ui->Table->horizontalHeader()->setStretchLastSection(true);
    // Newest first, as a person looks for today.
    ui->Table->sortByColumn(THistoryModel::hcDate, Qt::DescendingOrder);

    // The days and their causes share the room below the chart, so the window needs no more of the screen than it did.
    FTabs->setObjectName(QStringLiteral("Tabs"));
    FTabs->setDocumentMode(true);
    qobject_cast<QVBoxLayout*>(layout())->insertWidget(layout()->indexOf(ui->Table), FTabs);
    FTabs->addTab(ui->Table, QStringLiteral("&Days"));
    FTabs->addTab(FCausesView, QStringLiteral("What &kept you waiting"));
    FTabs->setTabVisible(1, false);
    connect(FCausesView, &TCausesView::ExportRequested, this, &THistoryDialog::ExportCauses);
    connect(ui->ExportButton, &QPushButton::clicked, this, &THistoryDialog::Export);
    connect(ui->OpenFolderButton, &QPushButton::clicked, this, &THistoryDialog::OpenFolder);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::close);
}

THistoryDialog::~THistoryDialog() = default;

void THistoryDialog::buildTotals()
{
    auto* grid = new QGridLayout(ui->Totals);
    grid->setContentsMargins(0, 0, 0, 0);
    const QStringList columns {QStringLiteral("Wasted"), QStringLiteral("Total"), QStringLiteral("Share")};
    for (int column = 0; column < columns.size(); ++column) {
        auto* header = new QLabel(columns[column], ui->Totals);
        header->setAlignment(Qt::AlignRight);
        grid->addWidget(header, 0, column + 1);
    }
    for (const TPeriod& period : Periods) {
        const int row = grid->rowCount();
        auto* name = new QLabel(QLatin1String(period.Name), ui->Totals);
        grid->addWidget(name, row, 0);
        QList<QLabel*> values;
        for (int column = 0; column < columns.size(); ++column) {
            auto* value = new QLabel(ui->Totals);
            value->setObjectName(QStringLiteral("%1 %2").arg(QLatin1String(period.Name), columns[column]));
            // Plain labels: a selectable one lays out a text document for its size and its paint, which with today's
            // figures changing each second cost the open window more than everything else together.
            value->setAlignment(Qt::AlignRight);
            // A screen reader reads the value as the name, and what it is through the period's label and the
            // description.
            value->setAccessibleDescription(QStringLiteral("%1, %2").arg(QLatin1String(period.Name), columns[column]));
            grid->addWidget(value, row, column + 1);
            values << value;
        }
        name->setBuddy(values.first());
        FTotals << values;
    }
    grid->setColumnStretch(0, 1);
}

void THistoryDialog::SetDays(const THistoryDays& days, int limit, const QDate& today)
{
    FDays = days;
    FToday = today;
    FAllButToday = SumOfDays(days, QDate(1, 1, 1), today.addDays(-1));
    FAllButToday += SumOfDays(days, today.addDays(1), QDate(9999, 12, 31));
    showTotals();
    ui->Chart->SetDays(days, limit, today);
    FModel->SetLimit(limit);
    FModel->SetDays(days);
    fitColumns();
    if (FCauses)
        FCausesView->SetRecord(days, FCauses(), today);
}

void THistoryDialog::SetCausesSource(std::function<TCauseDays()> causes,
                                     std::function<TDayCauses(const QDate&)> dayCauses,
                                     std::function<QByteArray()> csv)
{
    FCauses = std::move(causes);
    FDayCauses = std::move(dayCauses);
    FCausesCsv = std::move(csv);
    FTabs->setTabVisible(1, bool(FCauses));
}

void THistoryDialog::SetDay(const QDate& date, const TDayFigures& figures)
{
    const auto known = FDays.constFind(date);
    if (known != FDays.cend() && *known == figures)
        return;
    FDays[date] = figures;
    if (date != FToday) {
        FAllButToday = SumOfDays(FDays, QDate(1, 1, 1), FToday.addDays(-1));
        FAllButToday += SumOfDays(FDays, FToday.addDays(1), QDate(9999, 12, 31));
    }
    showTotals();
    if (FDayCauses && date == FToday)
        FCausesView->SetToday(figures, FDayCauses(date));
    ui->Chart->SetDay(date, figures);
    FModel->SetDay(date, figures);
    // Refitted only when a text grows longer than the widest (today's total is often the largest of a short record).
    const auto longer = [](const QString& text, const QString& widest) {
        return text.size() > widest.size();
    };
    if (longer(FormatHours(figures.Wasted), FormatHours(FWidest.Wasted))
        || longer(FormatHours(figures.Total), FormatHours(FWidest.Total))
        || longer(ShareText(figures.Wasted, figures.Total, QLocale()), FWidestShare)
        || longer(QString::number(figures.Clicks), QString::number(FWidest.Clicks)))
        fitColumns();
}

void THistoryDialog::fitColumns()
{
    // Each column as wide as the text of its largest figure, measured in the view as it draws it. Qt's
    // ResizeToContents measures up to a thousand rows on every change of any row: with the record's today changing
    // each second, that was most of what the open History window cost.
    QList<QDate> widest(THistoryModel::hcColumns);
    const QLocale locale;
    FWidestShare.clear();
    FWidest = {};
    for (auto day = FDays.cbegin(); day != FDays.cend(); ++day) {
        const TDayFigures& figures = day.value();
        if (widest[THistoryModel::hcDate].isNull() || figures.Wasted > FWidest.Wasted)
            widest[THistoryModel::hcWasted] = day.key();
        if (widest[THistoryModel::hcDate].isNull() || figures.Total > FWidest.Total)
            widest[THistoryModel::hcTotal] = day.key();
        if (widest[THistoryModel::hcDate].isNull() || figures.Clicks > FWidest.Clicks)
            widest[THistoryModel::hcClicks] = day.key();
        if (const QString share = ShareText(figures.Wasted, figures.Total, locale);
            share.size() > FWidestShare.size()) {
            FWidestShare = share;
            widest[THistoryModel::hcShare] = day.key();
        }
        widest[THistoryModel::hcDate] = day.key();
        FWidest.Wasted = std::max(FWidest.Wasted, figures.Wasted);
        FWidest.Total = std::max(FWidest.Total, figures.Total);
        FWidest.Clicks = std::max(FWidest.Clicks, figures.Clicks);
    }
    QHeaderView* header = ui->Table->horizontalHeader();
    for (int column = 0; column < THistoryModel::hcColumns; ++column) {
        int width = header->sectionSizeHint(column);
        const QModelIndex index = FSorted->mapFromSource(FModel->IndexOf(widest[column], column));
        // The grid line takes a pixel of the cell, as the view's own measure counts it.
        if (index.isValid())
            width = std::max(width, ui->Table->sizeHintForIndex(index).width() + (ui->Table->showGrid() ? 1 : 0));
        header->resizeSection(column, width);
    }
}

void THistoryDialog::showTotals()
{
    bool longer = false;
    for (qsizetype i = 0; i < FTotals.size(); ++i) {
        const TPeriod& period = Periods[i];
        TDayFigures sum = FAllButToday;
        if (period.Days == 0)
            sum += FDays.value(FToday);
        else
            sum = SumOfDays(FDays, FToday.addDays(1 - period.Days), FToday);
        const QStringList texts {FormatHours(sum.Wasted), FormatHours(sum.Total),
                                 ShareText(sum.Wasted, sum.Total, locale())};
        for (qsizetype column = 0; column < texts.size(); ++column) {
            QLabel* label = FTotals[i][column];
            if (label->text() == texts[column])
                continue;
            longer = longer || texts[column].size() > label->text().size();
            label->setText(texts[column]);
        }
    }
    if (longer)
        fitTotals();
}

void THistoryDialog::fitTotals()
{
    // Each column of figures as wide as its widest text and fixed at that: a label of a fixed size takes a new text
    // without the dialog's layout measuring it again, which with today's figures changing each second was a third of
    // what the open window cost. Measured again when a text grows longer.
    const auto* grid = static_cast<QGridLayout*>(ui->Totals->layout());
    for (int column = 0; column < FTotals.first().size(); ++column) {
        int width = grid->itemAtPosition(0, column + 1)->widget()->sizeHint().width();
        for (const QList<QLabel*>& row : std::as_const(FTotals))
            width = std::max(width, row[column]->sizeHint().width());
        for (const QList<QLabel*>& row : std::as_const(FTotals))
            row[column]->setFixedSize(width, row[column]->sizeHint().height());
    }
}

void THistoryDialog::SetUnread(qsizetype lines, const QString& failure)
{
    QString text;
    if (!failure.isEmpty())
        text = QStringLiteral("The history file could not be read: %1.").arg(failure);
    else if (lines == 1)
        text = QStringLiteral("1 line of the history file could not be read; it is kept in the file as it is.");
    else if (lines > 1)
        text = QStringLiteral("%1 lines of the history file could not be read; they are kept in the file as they are.")
                   .arg(lines);
    ui->Unread->setText(text);
    ui->Unread->setVisible(!text.isEmpty());
}

void THistoryDialog::SetSource(std::function<QByteArray()> csv, const QString& folder)
{
    FCsv = std::move(csv);
    FFolder = folder;
}

void THistoryDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitTotals();
        fitColumns();
    }
}

void THistoryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Measured again in the fonts the dialog has once shown, which may not be those it had when the days came.
    fitTotals();
    fitColumns();
    // As wide as the table's columns where the screen has room; the person may make it narrower, down to what the
    // totals, the chart and the buttons need, and the table then scrolls.
    const QMargins margins = layout()->contentsMargins();
    const int table = ui->Table->horizontalHeader()->length() + ui->Table->verticalScrollBar()->sizeHint().width()
        + 2 * ui->Table->frameWidth() + 4;
    const int needed = std::max(table, ui->Totals->sizeHint().width()) + margins.left() + margins.right();
    if (width() < needed)
        resize(needed, height());
    // Qt would centre the dialog on the screen, over the main window, which is far smaller: it would hide the very
    // button and figures the person wants to see while the history is open. This runs before the dialog is mapped,
    // so it appears in its place at once; later showings keep wherever it was moved.
    if (!FPlaced && FOwner) {
        FPlaced = true;
        PlaceBesideOwner(*this, *FOwner);
    }
}

bool THistoryDialog::ExportTo(const QString& path)
{
    return writeExport(path, FCsv ? FCsv() : THistoryText::ExportBytes({}));
}

bool THistoryDialog::ExportCausesTo(const QString& path)
{
    return writeExport(path, FCausesCsv ? FCausesCsv() : TCausesText::ExportBytes({}));
}

bool THistoryDialog::writeExport(const QString& path, const QByteArray& bytes)
{
    const QString failure = SaveWhole(path, bytes);
    if (failure.isEmpty())
        return true;
    QMessageBox::critical(this, windowTitle(), QStringLiteral("Unable to write to %1: %2").arg(path, failure));
    return false;
}

void THistoryDialog::Export()
{
    // Modal to this window only: the main window's button stays in reach while a name is chosen.
    auto* chooser = new QFileDialog(this, QStringLiteral("Export History"),
                                    QDir::home().filePath(QStringLiteral("quobble-history.csv")),
                                    QStringLiteral("CSV files (*.csv);;All files (*)"));
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setDefaultSuffix(QStringLiteral("csv"));
    chooser->setWindowModality(Qt::WindowModal);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QFileDialog::fileSelected, this, &THistoryDialog::ExportTo);
    chooser->open();
}

void THistoryDialog::ExportCauses()
{
    auto* chooser = new QFileDialog(this, QStringLiteral("Export Causes"),
                                    QDir::home().filePath(QStringLiteral("quobble-causes.csv")),
                                    QStringLiteral("CSV files (*.csv);;All files (*)"));
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setDefaultSuffix(QStringLiteral("csv"));
    chooser->setWindowModality(Qt::WindowModal);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QFileDialog::fileSelected, this, &THistoryDialog::ExportCausesTo);
    chooser->open();
}

void THistoryDialog::OpenFolder()
{
    // The folder exists before the first write only if asked for; the desktop cannot open one that does not.
    QDir().mkpath(FFolder);
    const QString address = QUrl::fromLocalFile(FFolder).toString();
    ShellOpen(address, this, [this, folder = FFolder](int result) {
        if (result <= 32)
            QMessageBox::warning(this, windowTitle(), ShellOpenFailure(folder, result));
    });
}
