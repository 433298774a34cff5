// SPDX-License-Identifier: Unlicense
// The history dialog on a fixed record: its totals, the table and its sorting, the chart's bars and alarm days read
// from the pixels, refreshing without resetting, Export and Open Folder.
#include "core/Counting.h"
#include "dialogs/CausesView.h"
#include "dialogs/HistoryChart.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/HistoryModel.h"
#include "support/FakeOpener.h"
#include "support/ModalHelper.h"
#include "support/TestFiles.h"
#include "support/UrlCatcher.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

class tst_HistoryDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void totals_data();
    void totals();
    void tableSorts_data();
    void tableSorts();
    void columnsShowTheirTextsWhole();
    void refreshWithoutReset();
    void chartBarsAndAlarmDays();
    void chartRangeFollowsTheWidth();
    void tableMarksAlarmDays();
    void chartIsEmptyWithoutDays();
    void chartTakesAnyCount_data();
    void chartTakesAnyCount();
    void oneDayRefreshed();
    void unreadLinesAreSaid();
    void exportWritesTheCsv();
    void exportFailureSaysSo();
    void exportFailureKeepsTheOldFile_data();
    void exportFailureKeepsTheOldFile();
    void openFolderAsksTheDesktop();
    void aLargerFontClipsNothing();
    void causesRanked_data();
    void causesRanked();
    void causesFollowToday();

private:
    std::unique_ptr<THistoryDialog> FDialog;
};

namespace {

const QDate Today(2026, 12, 16);
const QColor AlarmGround(255, 255, 128);

// Eight days over six weeks; the 6th of November and the 14th of December reached the 50 % limit, the 16th is today.
THistoryDays record()
{
    return {{Today.addDays(-40), {4320, 7200, 5}}, {Today.addDays(-20), {600, 36000, 1}},
            {Today.addDays(-8), {0, 3600, 0}},     {Today.addDays(-6), {1800, 7200, 12}},
            {Today.addDays(-3), {60, 600, 2}},     {Today.addDays(-2), {7200, 14400, 30}},
            {Today.addDays(-1), {100, 1000, 7}},   {Today, {1234, 5000, 9}}};
}

QString totalText(THistoryDialog& dialog, const QString& period, const char* column)
{
    const auto* label = dialog.findChild<QLabel*>(period + u' ' + QLatin1String(column));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

void tst_HistoryDialog::init()
{
    FDialog = std::make_unique<THistoryDialog>();
    FDialog->SetDays(record(), 50, Today);
}

void tst_HistoryDialog::cleanup()
{
    FDialog.reset();
}

void tst_HistoryDialog::totals_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("wasted");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("share");
    QTest::newRow("today") << "Today"
                           << "00h 20m 34s"
                           << "01h 23m 20s"
                           << "24%";
    // The last 7 days are the 10th to the 16th: 1800 + 60 + 7200 + 100 + 1234 of 7200 + 600 + 14400 + 1000 + 5000.
    QTest::newRow("7 days") << "Last 7 days"
                            << "02h 53m 14s"
                            << "07h 50m 00s"
                            << "36%";
    QTest::newRow("30 days") << "Last 30 days"
                             << "03h 03m 14s"
                             << "18h 50m 00s"
                             << "16%";
    QTest::newRow("all time") << "All time"
                              << "04h 15m 14s"
                              << "20h 50m 00s"
                              << "20%";
}

void tst_HistoryDialog::totals()
{
    QFETCH(QString, period);
    QFETCH(QString, wasted);
    QFETCH(QString, total);
    QFETCH(QString, share);
    QCOMPARE(FDialog->windowTitle(), QStringLiteral("Quobble History"));
    QVERIFY(!FDialog->isModal());
    QCOMPARE(totalText(*FDialog, period, "Wasted"), wasted);
    QCOMPARE(totalText(*FDialog, period, "Total"), total);
    QCOMPARE(totalText(*FDialog, period, "Share"), share);
}

void tst_HistoryDialog::tableSorts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("first");
    QTest::newRow("newest first, as it opens")
        << -1 << Qt::DescendingOrder << QStringList {"2026-12-16", "00h 20m 34s", "01h 23m 20s", "24%", "9"};
    QTest::newRow("oldest first") << int(THistoryModel::hcDate) << Qt::AscendingOrder
                                  << QStringList {"2026-11-06", "01h 12m 00s", "02h 00m 00s", "60%", "5"};
    // As numbers: 10 hours of total come after 4 hours, though "10h" sorts before "04h" as text... and after "02h".
    QTest::newRow("most total") << int(THistoryModel::hcTotal) << Qt::DescendingOrder
                                << QStringList {"2026-11-26", "00h 10m 00s", "10h 00m 00s", "1%", "1"};
    QTest::newRow("highest share") << int(THistoryModel::hcShare) << Qt::DescendingOrder
                                   << QStringList {"2026-11-06", "01h 12m 00s", "02h 00m 00s", "60%", "5"};
    QTest::newRow("fewest clicks") << int(THistoryModel::hcClicks) << Qt::AscendingOrder
                                   << QStringList {"2026-12-08", "00h 00m 00s", "01h 00m 00s", "0%", "0"};
    QTest::newRow("most clicks, 30 above 9") << int(THistoryModel::hcClicks) << Qt::DescendingOrder
                                             << QStringList {"2026-12-14", "02h 00m 00s", "04h 00m 00s", "50%", "30"};
}

void tst_HistoryDialog::tableSorts()
{
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, first);
    auto* table = FDialog->findChild<QTableView*>(QStringLiteral("Table"));
    QVERIFY(table);
    QCOMPARE(table->model()->rowCount(), 8);
    QCOMPARE(table->model()->columnCount(), 5);
    if (column >= 0)
        table->sortByColumn(column, order);
    QStringList row;
    for (int c = 0; c < 5; ++c)
        row << table->model()->index(0, c).data().toString();
    QCOMPARE(row, first);
    QCOMPARE(table->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Clicks"));
}

// Each column is as wide as the widest of its texts, as the view measures them once shown, whatever row they are on.
void tst_HistoryDialog::columnsShowTheirTextsWhole()
{
    THistoryDays days = record();
    days[Today.addDays(-300)] = {MaxHistoryCount, MaxHistoryCount, MaxHistoryCount}; // far down, newest first
    FDialog->SetDays(days, 50, Today);
    FDialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(FDialog.get()));
    auto* table = FDialog->findChild<QTableView*>(QStringLiteral("Table"));
    QList<int> widths;
    for (int column = 0; column < THistoryModel::hcColumns; ++column)
        widths << table->horizontalHeader()->sectionSize(column);
    // What the view itself finds each column needs, from every row.
    table->resizeColumnsToContents();
    for (int column = 0; column < THistoryModel::hcColumns - 1; ++column) {
        QVERIFY2(widths[column] >= table->horizontalHeader()->sectionSize(column),
                 qPrintable(QStringLiteral("column %1: %2 < %3")
                                .arg(column)
                                .arg(widths[column])
                                .arg(table->horizontalHeader()->sectionSize(column))));
    }
}

// A refresh with the same dates does not reset the table (a reset loses the selection and the scroll position and
// flickers): only a changed row is told.
void tst_HistoryDialog::refreshWithoutReset()
{
    auto* table = FDialog->findChild<QTableView*>(QStringLiteral("Table"));
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(table->model());
    QVERIFY(proxy);
    QSignalSpy resets(proxy->sourceModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(proxy->sourceModel(), &QAbstractItemModel::dataChanged);
    FDialog->SetDays(record(), 50, Today);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(changes.size(), 0);

    THistoryDays later = record();
    later[Today].Total += 1;
    FDialog->SetDays(later, 50, Today);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(totalText(*FDialog, QStringLiteral("Today"), "Total"), QStringLiteral("01h 23m 21s"));

    later[Today.addDays(1)] = {0, 1, 0};
    FDialog->SetDays(later, 50, Today.addDays(1));
    QCOMPARE(resets.size(), 1); // a new day is a new row
    QCOMPARE(table->model()->rowCount(), 9);
}

// Each day's bar is as high as its total against the highest, its wasted part is in the highlight colour from the
// bottom; a day at or above the limit has that part in light yellow, outlined, and nothing of the alarm above it, so
// the mark never reads as more time than the day had.
void tst_HistoryDialog::chartBarsAndAlarmDays()
{
    THistoryChart chart;
    chart.resize(30 * 12 + 80, 200);
    chart.SetDays(record(), 50, Today);
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor highlight = chart.palette().color(QPalette::Highlight);

    const auto columnCount = [&](const QImage& drawn, const QDate& date, const QColor& colour) {
        const QRect bar = chart.BarArea(date);
        int count = 0;
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            count += drawn.pixelColor(bar.center().x(), y) == colour ? 1 : 0;
        return count;
    };
    const QRect plot = chart.BarArea(Today);
    QVERIFY(plot.isValid());
    QCOMPARE(chart.ShownDays(), THistoryChart::MinDays);
    QVERIFY(!chart.BarArea(Today.addDays(-30)).isValid());
    QVERIFY(!chart.BarArea(Today.addDays(1)).isValid());
    QCOMPARE(chart.DayAt(plot.center()), Today);
    QCOMPARE(chart.DayAt(chart.BarArea(Today.addDays(-29)).center()), Today.addDays(-29));

    // The 26th of November (10 hours) is the highest, the scale runs to 12 hours: wasted 600 of 36000 seconds.
    const QDate tall = Today.addDays(-20);
    const int height = plot.height() - 1;
    QVERIFY(qAbs(columnCount(image, tall, highlight) - height * 600 / (12 * 3600)) <= 1);
    // The 14th: 2 of 4 hours wasted, at the limit: its wasted part is light yellow inside a one-pixel outline.
    const QDate alarm = Today.addDays(-2);
    const int alarmWasted = height * 7200 / (12 * 3600);
    QVERIFY(qAbs(columnCount(image, alarm, AlarmGround) - (alarmWasted - 2)) <= 1);
    QVERIFY(columnCount(image, alarm, highlight) <= 3);
    const QRect alarmBar = chart.BarArea(alarm);
    for (int y = alarmBar.top(); y < alarmBar.bottom() - alarmWasted - 1; ++y)
        QVERIFY2(image.pixelColor(alarmBar.center().x(), y) != AlarmGround, qPrintable(QString::number(y)));
    for (const QDate& date : {Today, Today.addDays(-1), Today.addDays(-3), tall, Today.addDays(-12)})
        QCOMPARE(columnCount(image, date, AlarmGround), 0);
    // With the limit at 20 % the 24 % of today is an alarm too: in its wasted part, not above it.
    chart.SetDays(record(), 20, Today);
    const QImage lower = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(columnCount(lower, Today, AlarmGround) > 0);
    QVERIFY(lower.pixelColor(plot.center().x(), plot.top() + 1) != AlarmGround);
}

// Widened, the chart shows more days, up to the limit of what it keeps.
void tst_HistoryDialog::chartRangeFollowsTheWidth()
{
    THistoryChart chart;
    chart.SetDays(record(), 50, Today);
    chart.resize(chart.sizeHint());
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QCOMPARE(chart.ShownDays(), THistoryChart::MinDays);
    QVERIFY(!chart.BarArea(Today.addDays(-40)).isValid());
    chart.resize(60 * THistoryChart::SlotWidth + 80, 200);
    QVERIFY2(chart.ShownDays() >= 55, qPrintable(QString::number(chart.ShownDays())));
    QCOMPARE(chart.accessibleName(), QStringLiteral("Last %1 days").arg(chart.ShownDays()));
    // The 6th of November, 40 days back, is shown now, with its bar.
    const QRect bar = chart.BarArea(Today.addDays(-40));
    QVERIFY(bar.isValid());
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(image.pixelColor(bar.center().x(), bar.bottom() - 2) != chart.palette().color(QPalette::Base));
    chart.resize(THistoryChart::MaxDays * THistoryChart::SlotWidth + 400, 200);
    QCOMPARE(chart.ShownDays(), THistoryChart::MaxDays);
}

// The table marks the days that reached the limit as the chart does, in colour and in words.
void tst_HistoryDialog::tableMarksAlarmDays()
{
    auto* table = FDialog->findChild<QTableView*>(QStringLiteral("Table"));
    table->sortByColumn(THistoryModel::hcDate, Qt::DescendingOrder);
    const auto share = [&](const QDate& date) {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, THistoryModel::hcDate).data().toString() == date.toString(Qt::ISODate))
                return table->model()->index(row, THistoryModel::hcShare);
        }
        return QModelIndex();
    };
    const QModelIndex alarm = share(Today.addDays(-2));
    QCOMPARE(alarm.data().toString(), QStringLiteral("50%"));
    QCOMPARE(alarm.data(Qt::BackgroundRole).value<QColor>(), AlarmGround);
    QVERIFY(alarm.data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("limit reached")));
    QVERIFY(!share(Today).data(Qt::BackgroundRole).isValid());
    FDialog->SetDays(record(), 20, Today);
    QCOMPARE(share(Today).data(Qt::BackgroundRole).value<QColor>(), AlarmGround);
}

void tst_HistoryDialog::chartIsEmptyWithoutDays()
{
    THistoryChart chart;
    chart.resize(400, 200);
    chart.SetDays({}, 50, Today);
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect bar = chart.BarArea(Today);
    // Between the scale's top line and the base line nothing but the ground.
    for (int y = bar.top() + 1; y < bar.bottom() - 1; ++y)
        QCOMPARE(image.pixelColor(bar.center().x(), y), chart.palette().color(QPalette::Base));
}

void tst_HistoryDialog::chartTakesAnyCount_data()
{
    QTest::addColumn<TDayFigures>("figures");
    QTest::newRow("a total an int's hours per line cannot scale") << TDayFigures {5, 61847529062400, 1};
    QTest::newRow("wasted far above its total") << TDayFigures {MaxHistoryCount, 1, 0};
    QTest::newRow("the largest counts") << TDayFigures {MaxHistoryCount, MaxHistoryCount, MaxHistoryCount};
}

// Any day the reader lets through is drawn: the bar stays inside the chart, as high as its share of the scale.
void tst_HistoryDialog::chartTakesAnyCount()
{
    QFETCH(TDayFigures, figures);
    THistoryChart chart;
    chart.resize(400, 200);
    chart.SetDays({{Today, figures}}, 50, Today);
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect bar = chart.BarArea(Today);
    const QColor base = chart.palette().color(QPalette::Base);
    // Today's bar fills its slot from the base line to the top line, and no further.
    QVERIFY(image.pixelColor(bar.center().x(), bar.top() + 1) != base);
    QVERIFY(image.pixelColor(bar.center().x(), bar.bottom() - 2) != base);
    QCOMPARE(image.pixelColor(bar.center().x(), bar.top() - 2), base);
    // The tooltip's text, which also shows the figures, is made without a fault too.
    QHelpEvent help(QEvent::ToolTip, bar.center(), chart.mapToGlobal(bar.center()));
    QVERIFY(QApplication::sendEvent(&chart, &help));
}

// Once a second only today's figures change: the totals that hold today follow, the table changes today's row alone
// (a new row comes in without a reset), and the rest of the record is not looked at.
void tst_HistoryDialog::oneDayRefreshed()
{
    auto* table = FDialog->findChild<QTableView*>(QStringLiteral("Table"));
    auto* source = qobject_cast<QSortFilterProxyModel*>(table->model())->sourceModel();
    QSignalSpy resets(source, &QAbstractItemModel::modelReset);
    QSignalSpy changes(source, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(source, &QAbstractItemModel::rowsInserted);

    FDialog->SetDay(Today, {1234, 5001, 9});
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().value<QModelIndex>().row(), 7);
    QCOMPARE(totalText(*FDialog, QStringLiteral("Today"), "Total"), QStringLiteral("01h 23m 21s"));
    QCOMPARE(totalText(*FDialog, QStringLiteral("Last 7 days"), "Total"), QStringLiteral("07h 50m 01s"));
    QCOMPARE(totalText(*FDialog, QStringLiteral("All time"), "Total"), QStringLiteral("20h 50m 01s"));
    FDialog->SetDay(Today, {1234, 5001, 9});
    QCOMPARE(changes.size(), 1);

    // A day the record did not hold: yesterday's figures of this run, not yet saved.
    FDialog->SetDay(Today.addDays(-4), {0, 60, 0});
    QCOMPARE(inserts.size(), 1);
    QCOMPARE(table->model()->rowCount(), 9);
    QCOMPARE(totalText(*FDialog, QStringLiteral("Last 7 days"), "Total"), QStringLiteral("07h 51m 01s"));
    QCOMPARE(totalText(*FDialog, QStringLiteral("All time"), "Total"), QStringLiteral("20h 51m 01s"));
    QCOMPARE(resets.size(), 0);
    table->sortByColumn(THistoryModel::hcDate, Qt::DescendingOrder);
    QCOMPARE(table->model()->index(4, THistoryModel::hcDate).data().toString(), QStringLiteral("2026-12-12"));

    // Totals stop at the largest count.
    FDialog->SetDay(Today, {MaxHistoryCount, MaxHistoryCount, 1});
    QCOMPARE(totalText(*FDialog, QStringLiteral("All time"), "Total"), FormatHours(MaxHistoryCount));
}

void tst_HistoryDialog::unreadLinesAreSaid()
{
    auto* unread = FDialog->findChild<QLabel*>(QStringLiteral("Unread"));
    QVERIFY(unread);
    FDialog->show();
    QVERIFY(unread->isHidden());
    FDialog->SetUnread(3, QString());
    QVERIFY(unread->isVisible());
    QCOMPARE(unread->text(),
             QStringLiteral("3 lines of the history file could not be read; they are kept in the file as they are."));
    FDialog->SetUnread(0, QStringLiteral("Permission denied"));
    QCOMPARE(unread->text(), QStringLiteral("The history file could not be read: Permission denied."));
    FDialog->SetUnread(0, QString());
    QVERIFY(unread->isHidden());
}

void tst_HistoryDialog::exportWritesTheCsv()
{
    QTemporaryDir folder;
    const QByteArray csv = HistoryHeader + "2026-12-16,1,2,3\n";
    FDialog->SetSource([&] { return csv; }, folder.path());
    // A name typed without a suffix gets ".csv".
    const QString path = folder.filePath(QStringLiteral("export.csv"));
    whenModal([&](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>();
        QVERIFY(edit);
        edit->setText(folder.filePath(QStringLiteral("export")));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    FDialog->findChild<QPushButton*>(QStringLiteral("ExportButton"))->click();
    QTRY_VERIFY(QFileInfo::exists(path));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), csv);
}

void tst_HistoryDialog::exportFailureSaysSo()
{
    TMessageBoxCatcher boxes;
    FDialog->SetSource([] { return QByteArray("x\n"); }, QString());
    const QString path = QStringLiteral("/nonexistent-folder/export.csv");
    QVERIFY(!FDialog->ExportTo(path));
    QCOMPARE(boxes.Texts(), QStringList {QStringLiteral("Unable to write to %1: No such file or directory").arg(path)});
}

void tst_HistoryDialog::exportFailureKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size"); // of the export
    QTest::newRow("1.2 KB") << 1200;
    QTest::newRow("14 KB") << 14000;
}

// Over an existing file, on a disk that takes only 1 KiB more (a file-size limit, as a full disk refuses): the old
// file stays whole, no copy is left beside it, and the message names the path and why.
void tst_HistoryDialog::exportFailureKeepsTheOldFile()
{
    QFETCH(int, size);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("e.csv"));
    const QByteArray old(5000, 'o');
    writeBytes(path, old);
    const QByteArray csv(size, 'n');
    FDialog->SetSource([&] { return csv; }, folder.path());

    TFileSizeLimit full(1024);
    QVERIFY(full.Applied());
    TMessageBoxCatcher boxes;
    QVERIFY(!FDialog->ExportTo(path));
    full.Lift();

    QCOMPARE(boxes.Texts(), QStringList {QStringLiteral("Unable to write to %1: File too large").arg(path)});
    QCOMPARE(readBytes(path), old);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("e.csv")});
}

void tst_HistoryDialog::openFolderAsksTheDesktop()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("data/Quobble"));
    TUrlCatcher desktop;
    FDialog->SetSource({}, folder);
    FDialog->findChild<QPushButton*>(QStringLiteral("OpenFolderButton"))->click();
    QCOMPARE(desktop.Opened, QList<QUrl> {QUrl::fromLocalFile(folder)});
    QVERIFY(QFileInfo(folder).isDir());

    // Without a program to open folders with, the button says so instead of doing nothing.
    desktop.Refuse(QStringLiteral("file"));
    TMessageBoxCatcher boxes;
    FDialog->findChild<QPushButton*>(QStringLiteral("OpenFolderButton"))->click();
    QCOMPARE(boxes.Texts().size(), 1);
    QVERIFY2(boxes.Texts()[0].startsWith(QStringLiteral("Unable to open ") + folder + u':'),
             qPrintable(boxes.Texts()[0]));

    // An opener that runs and fails says so in its own words.
    TFakeOpener opener("echo \"xdg-open: no file manager for '$1'\" >&2\nexit 4");
    FDialog->findChild<QPushButton*>(QStringLiteral("OpenFolderButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Texts().size(), 2, 10000);
    const QString sent = QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded());
    QCOMPARE(opener.Arguments(), QStringList {sent});
    QCOMPARE(boxes.Texts()[1],
             QStringLiteral("Unable to open %1: xdg-open: no file manager for '%2'").arg(folder, sent));
}

void tst_HistoryDialog::aLargerFontClipsNothing()
{
    // A desktop with a larger font (qt6ct's, a person's setting): the dialog cannot be made so small that a total is
    // cut.
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPixelSize(22);
    QApplication::setFont(large);
    THistoryDialog dialog;
    dialog.SetDays(record(), 50, Today);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(50, 50);
    QTRY_VERIFY(dialog.width() > 50);
    const QList<QLabel*> labels = dialog.findChild<QWidget*>(QStringLiteral("Totals"))->findChildren<QLabel*>();
    QVERIFY(!labels.isEmpty());
    for (const QLabel* label : labels)
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName() + u' ' + label->text()));
    QApplication::setFont(before);
}

namespace {

// Four days: the oldest from before causes were kept, the day before yesterday with more causes than are shown.
const THistoryDays CauseDays {{Today.addDays(-10), {300, 600, 0}},
                              {Today.addDays(-2), {1200, 3000, 0}},
                              {Today.addDays(-1), {500, 1000, 0}},
                              {Today, {1000, 5000, 0}}};

TCauseDays causeRecord()
{
    TCauseDays causes {{Today.addDays(-1), {{"make", 500}}}, {Today, {{"make", 750}, {"button", 250}}}};
    for (int i = 1; i <= 12; ++i)
        causes[Today.addDays(-2)][QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'))] = 100;
    return causes;
}

// The rows of the section, cause and time, without the share.
QStringList causeRows(THistoryDialog& dialog)
{
    QStringList rows = dialog.CausesView()->RowTexts();
    for (QString& row : rows)
        row = row.section(u'|', 0, 1);
    return rows;
}

} // namespace

void tst_HistoryDialog::causesRanked_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("today") << 0 << QStringList {"make|00h 12m 30s", "button|00h 04m 10s"};
    const QStringList tenth {"t01|00h 01m 40s", "t02|00h 01m 40s", "t03|00h 01m 40s", "t04|00h 01m 40s",
                             "t05|00h 01m 40s", "t06|00h 01m 40s", "t07|00h 01m 40s", "t08|00h 01m 40s"};
    // Ten by name, the rest as "other".
    QTest::newRow("last 7 days") << 1
                                 << QStringList {"make|00h 20m 50s", "button|00h 04m 10s"} + tenth
            + QStringList {"other|00h 06m 40s"};
    QTest::newRow("last 30 days: a day with no causes is other's")
        << 2 << QStringList {"make|00h 20m 50s", "button|00h 04m 10s"} + tenth + QStringList {"other|00h 11m 40s"};
    QTest::newRow("all time") << 3
                              << QStringList {"make|00h 20m 50s", "button|00h 04m 10s"} + tenth
            + QStringList {"other|00h 11m 40s"};
}

void tst_HistoryDialog::causesRanked()
{
    QFETCH(int, period);
    QFETCH(QStringList, rows);
    auto* tabs = FDialog->findChild<QTabWidget*>(QStringLiteral("Tabs"));
    QVERIFY(tabs);
    QVERIFY(!tabs->isTabVisible(1)); // no causes given, no section
    FDialog->SetCausesSource([] { return causeRecord(); }, [](const QDate& date) { return causeRecord().value(date); },
                             [] { return TCausesText::ExportBytes(causeRecord()); });
    FDialog->SetDays(CauseDays, 50, Today);
    FDialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(FDialog.get()));
    QVERIFY(tabs->isTabVisible(1));
    tabs->setCurrentIndex(1);
    QVERIFY(FDialog->CausesView()->isVisible());
    FDialog->CausesView()->PeriodSelector()->setCurrentIndex(period);
    QCOMPARE(causeRows(*FDialog), rows);
    // Every row reads whole to a screen reader, and its bar is as long as its share.
    auto* table = FDialog->findChild<QTableWidget*>(QStringLiteral("CausesTable"));
    QVERIFY(table);
    const QString share = table->item(0, 2)->text();
    QCOMPARE(table->item(0, 0)->data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("%1, %2 of the wasted time").arg(rows.first().replace(u'|', QStringLiteral(", ")), share));
    if (period == 0) {
        QCOMPARE(FDialog->CausesView()->RowTexts(), QStringList({"make|00h 12m 30s|75%", "button|00h 04m 10s|25%"}));
        QCOMPARE(qobject_cast<QProgressBar*>(table->cellWidget(0, 3))->value(), 75);
    }
}

void tst_HistoryDialog::causesFollowToday()
{
    TCauseDays causes = causeRecord();
    FDialog->SetCausesSource([&] { return causes; }, [&](const QDate& date) { return causes.value(date); },
                             [&] { return TCausesText::ExportBytes(causes); });
    FDialog->SetDays(CauseDays, 50, Today);
    // A second of today's changes today's causes alone.
    causes[Today][QStringLiteral("button")] = 1250;
    FDialog->SetDay(Today, {2000, 6000, 0});
    QCOMPARE(causeRows(*FDialog), QStringList({"button|00h 20m 50s", "make|00h 12m 30s"}));
    FDialog->CausesView()->PeriodSelector()->setCurrentIndex(1);
    QCOMPARE(causeRows(*FDialog).mid(0, 2), QStringList({"button|00h 20m 50s", "make|00h 20m 50s"}));

    // Export Causes writes them as the record gives them.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("causes.csv"));
    whenModal([&](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>();
        QVERIFY(edit);
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    FDialog->findChild<QPushButton*>(QStringLiteral("ExportCausesButton"))->click();
    QTRY_VERIFY(QFileInfo::exists(path));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), TCausesText::ExportBytes(causes));
}

QTEST_MAIN(tst_HistoryDialog)
#include "tst_historydialog.moc"
