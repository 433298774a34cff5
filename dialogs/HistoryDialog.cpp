// SPDX-License-Identifier: GPL-3.0-or-later
// THistoryDialog: the totals, the chart, the table, Export, Open Folder and its place beside the main window.
#include "dialogs/HistoryDialog.h"

#include "controls/FormDesign.h"
#include "core/Counting.h"
#include "dialogs/HistoryModel.h"
#include "platform/ShellOpen.h"
#include "ui_HistoryDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QUrl>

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

    FSorted->setSourceModel(FModel);
    FSorted->setSortRole(THistoryModel::SortRole);
    ui->Table->setModel(FSorted);
    ui->Table->verticalHeader()->hide();
    // Every column as wide as its texts at the desktop's font; the dialog grows to show them whole.
    ui->Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->Table->horizontalHeader()->setStretchLastSection(true);
    // Newest first, as a person looks for today.
    ui->Table->sortByColumn(THistoryModel::hcDate, Qt::DescendingOrder);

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
            value->setAlignment(Qt::AlignRight);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    for (qsizetype i = 0; i < FTotals.size(); ++i) {
        const TPeriod& period = Periods[i];
        const TDayFigures sum = period.Days == 0 ? SumOfDays(days, QDate(1, 1, 1), QDate(9999, 12, 31))
                                                 : SumOfDays(days, today.addDays(1 - period.Days), today);
        const QStringList texts {FormatHours(sum.Wasted), FormatHours(sum.Total),
                                 PercentText(WastedPercent64(sum.Wasted, sum.Total))};
        for (qsizetype column = 0; column < texts.size(); ++column) {
            if (FTotals[i][column]->text() != texts[column])
                FTotals[i][column]->setText(texts[column]);
        }
    }
    ui->Chart->SetDays(days, limit, today);
    FModel->SetDays(days);
}

void THistoryDialog::SetSource(std::function<QByteArray()> csv, const QString& folder)
{
    FCsv = std::move(csv);
    FFolder = folder;
}

void THistoryDialog::fitContents()
{
    // Wide enough for every column of the table at the font in use, where the screen has room; the person may make it
    // narrower, down to what the totals, the chart and the buttons need, and the table then scrolls.
    const QHeaderView* header = ui->Table->horizontalHeader();
    int columns = 0;
    for (int column = 0; column < header->count(); ++column)
        columns += std::max(header->sectionSizeHint(column),
                            static_cast<const QAbstractItemView*>(ui->Table)->sizeHintForColumn(column));
    const QMargins margins = layout()->contentsMargins();
    const int needed = columns + ui->Table->verticalScrollBar()->sizeHint().width() + 2 * ui->Table->frameWidth() + 4
        + margins.left() + margins.right();
    if (width() < needed)
        resize(needed, height());
}

void THistoryDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitContents();
}

void THistoryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitContents();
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
    QSaveFile file(path);
    const QByteArray bytes = FCsv ? FCsv() : THistoryText().Bytes();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    QMessageBox::critical(this, windowTitle(), QStringLiteral("Unable to write to %1").arg(path));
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

void THistoryDialog::OpenFolder()
{
    // The folder exists before the first write only if asked for; the desktop cannot open one that does not.
    QDir().mkpath(FFolder);
    const QString address = QUrl::fromLocalFile(FFolder).toString();
    if (const int result = ShellOpen(address); result <= 32)
        QMessageBox::warning(this, windowTitle(), ShellOpenFailure(FFolder, result));
}
