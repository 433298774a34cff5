// SPDX-License-Identifier: Unlicense
// The record in Prometheus' text format, read under the history file's lock and put in a collector's folder whole.
#include "core/HistoryStore.h"
#include "core/Metrics.h"
#include "platform/LockedFile.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <future>
#include <memory>
#include <unistd.h>

class tst_Metrics : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void everyMetricIsDeclared();
    void labelValues_data();
    void labelValues();
    void recordReadUnderTheLock();
    void recordFailures();
    void recordCauses();
    void causesFailures();
    void textfileReplacedWhole();
    void textfileFolderMustExist();
    void windowTextfile();
};

namespace {

QDate day(const char* text)
{
    return QDate::fromString(QLatin1String(text), Qt::ISODate);
}

// The sample lines of a text (neither HELP nor TYPE).
QStringList samples(const QByteArray& text)
{
    QStringList lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            lines << QString::fromUtf8(line);
    return lines;
}

} // namespace

void tst_Metrics::text_data()
{
    QTest::addColumn<THistoryDays>("days");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no record") << THistoryDays() << false
                               << QStringList {"quobble_wasted_seconds_total 0", "quobble_counted_seconds_total 0",
                                               "quobble_clicks_total 0", "quobble_waiting 0",
                                               "quobble_share_today_ratio 0"};
    // Every day counts in the counters; only today in the share.
    QTest::newRow("days summed, today's share")
        << THistoryDays {{day("2026-12-15"), {100, 1000, 3}}, {day("2026-12-17"), {900, 3600, 41}}} << true
        << QStringList {"quobble_wasted_seconds_total 1000", "quobble_counted_seconds_total 4600",
                        "quobble_clicks_total 44", "quobble_waiting 1", "quobble_share_today_ratio 0.25"};
    QTest::newRow("nothing today") << THistoryDays {{day("2026-12-16"), {10, 20, 0}}} << false
                                   << QStringList {"quobble_wasted_seconds_total 10",
                                                   "quobble_counted_seconds_total 20", "quobble_clicks_total 0",
                                                   "quobble_waiting 0", "quobble_share_today_ratio 0"};
    // The largest counts the record holds are written as whole numbers, not in exponent form.
    QTest::newRow("largest counts")
        << THistoryDays {{day("2026-12-17"), {MaxHistoryCount, MaxHistoryCount, MaxHistoryCount}}} << false
        << QStringList {"quobble_wasted_seconds_total 999999999999999", "quobble_counted_seconds_total 999999999999999",
                        "quobble_clicks_total 999999999999999", "quobble_waiting 0", "quobble_share_today_ratio 1"};
}

void tst_Metrics::text()
{
    QFETCH(THistoryDays, days);
    QFETCH(bool, waiting);
    QFETCH(QStringList, expected);
    TMetricsFigures figures;
    figures.Days = days;
    figures.Today = day("2026-12-17");
    figures.Waiting = waiting;
    QCOMPARE(samples(MetricsText(figures)), expected);
}

// Each metric has its HELP and TYPE lines before its samples, counters end in _total, and the text ends in a line
// feed: what promtool and the textfile collector insist on.
void tst_Metrics::everyMetricIsDeclared()
{
    TMetricsFigures figures;
    figures.Days = {{day("2026-12-17"), {1, 2, 3}}};
    figures.Today = day("2026-12-17");
    figures.CauseWasted = {{QStringLiteral("make"), 7}, {QStringLiteral("cargo"), 2}};
    const QByteArray text = MetricsText(figures);
    QVERIFY(text.endsWith('\n'));
    QMap<QString, QString> types;
    QString declared;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty())
            continue;
        const QStringList words = line.split(u' ');
        if (line.startsWith(QStringLiteral("# HELP "))) {
            declared = words.at(2);
            QVERIFY2(words.size() > 3, qPrintable(line));
        } else if (line.startsWith(QStringLiteral("# TYPE "))) {
            QCOMPARE(words.at(2), declared);
            types[declared] = words.at(3);
        } else {
            const QString name = words.first().section(u'{', 0, 0);
            QCOMPARE(name, declared);
            QVERIFY(types.contains(name));
        }
    }
    for (auto type = types.begin(); type != types.end(); ++type)
        QCOMPARE(type.value() == u"counter", type.key().endsWith(QStringLiteral("_total")));
    QCOMPARE(types.value(QStringLiteral("quobble_cause_wasted_seconds_total")), QStringLiteral("counter"));
    QVERIFY(samples(text).contains(QStringLiteral("quobble_cause_wasted_seconds_total{cause=\"make\"} 7")));
    QVERIFY(samples(text).contains(QStringLiteral("quobble_cause_wasted_seconds_total{cause=\"cargo\"} 2")));
}

void tst_Metrics::labelValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "make"
                           << "make";
    QTest::newRow("double quote") << "say \"hi\""
                                  << "say \\\"hi\\\"";
    QTest::newRow("backslash") << "C:\\build"
                               << "C:\\\\build";
    QTest::newRow("line feed") << "two\nlines"
                               << "two\\nlines";
    QTest::newRow("backslash before quote") << "a\\\"b"
                                            << "a\\\\\\\"b";
    QTest::newRow("not ASCII") << QStringLiteral("n\u00e4he") << QStringLiteral("n\u00e4he");
}

void tst_Metrics::labelValues()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeLabelValue(value), escaped);
    // In the text, the value stays inside its quotes on one line.
    TMetricsFigures figures;
    figures.CauseWasted = {{value, 5}};
    const QStringList lines = samples(MetricsText(figures));
    QVERIFY(lines.contains(QStringLiteral("quobble_cause_wasted_seconds_total{cause=\"%1\"} 5").arg(escaped)));
}

// A save in progress holds the lock: the reader waits for it and reads what the save wrote, never the file before.
void tst_Metrics::recordReadUnderTheLock()
{
    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("history.csv"));
    writeBytes(history, HistoryHeader + "2026-12-17,1,2,3\n");
    auto saver = std::make_unique<TLockedFile>(history);
    QVERIFY(saver->Lock());
    std::future<TRecordRead> read = std::async(std::launch::async, [&history] { return ReadRecord(history); });
    QVERIFY(saver->ReplaceWhole(HistoryHeader + "2026-12-17,10,20,30\n"));
    QCOMPARE(read.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    saver.reset();
    const TRecordRead record = read.get();
    QCOMPARE(record.Failure, QString());
    QCOMPARE(record.Days.value(day("2026-12-17")), (TDayFigures {10, 20, 30}));
}

void tst_Metrics::recordFailures()
{
    QTemporaryDir dir;
    // No file yet: an empty record, no failure, and no folder made for it.
    const TRecordRead none = ReadRecord(dir.filePath(QStringLiteral("Quobble/history.csv")));
    QCOMPARE(none.Failure, QString());
    QVERIFY(none.Days.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Quobble"))));

    const QString folder = dir.filePath(QStringLiteral("folder.csv"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(!ReadRecord(folder).Failure.isEmpty());

    const QString large = dir.filePath(QStringLiteral("large.csv"));
    writeSparse(large, HistoryHeader, THistoryStore::MaxFileSize + 1);
    const TRecordRead tooLarge = ReadRecord(large);
    QVERIFY2(tooLarge.Failure.contains(QStringLiteral("too large")), qPrintable(tooLarge.Failure));
    QVERIFY(tooLarge.Days.isEmpty());
}

// The causes file beside the history, summed by cause over every day it holds; a quoted cause read back whole.
void tst_Metrics::recordCauses()
{
    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("history.csv"));
    writeBytes(history, HistoryHeader + "2026-12-16,5,10,1\n2026-12-17,13,60,2\n");
    writeBytes(dir.filePath(QStringLiteral("causes.csv")),
               "date,cause,wasted_seconds\n2026-12-16,make,5\n2026-12-17,make,6\n"
               "2026-12-17,\"C:\\say \"\"hi\"\"\",7\n2026-12-17,cargo,0\n");
    const TRecordRead read = ReadRecord(history, true);
    QCOMPARE(read.Failure, QString());
    QCOMPARE(read.CausesFailure, QString());
    const QMap<QString, qint64> expected {{QStringLiteral("make"), 11}, {QStringLiteral("C:\\say \"hi\""), 7}};
    QCOMPARE(read.CauseWasted, expected);
    QCOMPARE(read.Days.size(), 2);
    // Asked for the days alone, the causes are not read.
    QVERIFY(ReadRecord(history).CauseWasted.isEmpty());

    // The window's textfile carries them, escaped, and a text with them still adds up to the days' sum alone.
    TMetricsTextfile textfile(dir.path(), history);
    QVERIFY(textfile.Refresh(false, day("2026-12-17")));
    QCOMPARE(textfile.Wait(), QString());
    const QStringList lines = samples(readBytes(dir.filePath(MetricsTextfileName)));
    QVERIFY2(lines.contains(QStringLiteral("quobble_cause_wasted_seconds_total{cause=\"make\"} 11")),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.contains(QStringLiteral("quobble_cause_wasted_seconds_total{cause=\"C:\\\\say \\\"hi\\\"\"} 7")),
             qPrintable(lines.join(u'\n')));
    QVERIFY(lines.contains(QStringLiteral("quobble_wasted_seconds_total 18")));
    QVERIFY(!lines.join(u'\n').contains(QStringLiteral("cargo")));
}

// No causes file: no causes and no failure. One that cannot be read is said, and the days are read all the same;
// the window's textfile is then written without the causes.
void tst_Metrics::causesFailures()
{
    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("history.csv"));
    writeBytes(history, HistoryHeader + "2026-12-17,30,60,2\n");
    const TRecordRead none = ReadRecord(history, true);
    QCOMPARE(none.CausesFailure, QString());
    QVERIFY(none.CauseWasted.isEmpty());

    QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("causes.csv"))));
    const TRecordRead unreadable = ReadRecord(history, true);
    QVERIFY2(unreadable.CausesFailure.contains(QStringLiteral("causes.csv")), qPrintable(unreadable.CausesFailure));
    QCOMPARE(unreadable.Failure, QString());
    QCOMPARE(unreadable.Days.value(day("2026-12-17")), (TDayFigures {30, 60, 2}));

    TMetricsTextfile textfile(dir.path(), history);
    QVERIFY(textfile.Refresh(false, day("2026-12-17")));
    QVERIFY(textfile.Wait().contains(QStringLiteral("causes.csv")));
    const QByteArray written = readBytes(dir.filePath(MetricsTextfileName));
    QVERIFY(written.contains("quobble_wasted_seconds_total 30\n"));
    QVERIFY(!written.contains("quobble_cause_wasted_seconds_total"));

    QVERIFY(QDir().rmdir(dir.filePath(QStringLiteral("causes.csv"))));
    writeSparse(dir.filePath(QStringLiteral("causes.csv")), "date,cause,wasted_seconds\n",
                THistoryStore::MaxCausesFileSize + 1);
    const TRecordRead tooLarge = ReadRecord(history, true);
    QVERIFY2(tooLarge.CausesFailure.contains(QStringLiteral("too large")), qPrintable(tooLarge.CausesFailure));
    QVERIFY(tooLarge.CauseWasted.isEmpty());
}

// The collector may read at any moment: the old file stays whole for a reader that has it open, the new one takes
// its name in one step, and no temporary file is left with the collector's ending.
void tst_Metrics::textfileReplacedWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(MetricsTextfileName);
    QCOMPARE(WriteMetricsTextfile(dir.path(), "first 1\n"), QString());
    QCOMPARE(readBytes(path), QByteArray("first 1\n"));
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(reader >= 0);
    QCOMPARE(WriteMetricsTextfile(dir.path(), "second 2\n"), QString());
    char buffer[32] = {};
    QCOMPARE(::read(reader, buffer, sizeof buffer), qsizetype(8));
    ::close(reader);
    QCOMPARE(QByteArray(buffer), QByteArray("first 1\n"));
    QCOMPARE(readBytes(path), QByteArray("second 2\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {MetricsTextfileName});
}

void tst_Metrics::textfileFolderMustExist()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("textfile"));
    const QString failure = WriteMetricsTextfile(missing, "x 1\n");
    QVERIFY2(failure.contains(missing), qPrintable(failure));
    QVERIFY(!QFileInfo::exists(missing));
    // A file where the folder should be is no folder either.
    writeBytes(missing, "not a folder");
    QVERIFY(!WriteMetricsTextfile(missing, "x 1\n").isEmpty());
    QCOMPARE(readBytes(missing), QByteArray("not a folder"));
}

// What the running window writes once a minute: the record as saved, with its own state.
void tst_Metrics::windowTextfile()
{
    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("history.csv"));
    writeBytes(history, HistoryHeader + "2026-12-16,5,10,1\n2026-12-17,30,60,2\n");
    TMetricsTextfile textfile(dir.path(), history);
    QVERIFY(textfile.Refresh(true, day("2026-12-17")));
    QCOMPARE(textfile.Wait(), QString());
    const QStringList lines = samples(readBytes(dir.filePath(MetricsTextfileName)));
    QCOMPARE(lines,
             (QStringList {"quobble_wasted_seconds_total 35", "quobble_counted_seconds_total 70",
                           "quobble_clicks_total 3", "quobble_waiting 1", "quobble_share_today_ratio 0.5"}));

    // A record that cannot be read leaves the last good file: counters that fell to 0 would read as a reset.
    QVERIFY(QFile::remove(history));
    QVERIFY(QDir().mkdir(history));
    QVERIFY(textfile.Refresh(false, day("2026-12-17")));
    QVERIFY(!textfile.Wait().isEmpty());
    QCOMPARE(samples(readBytes(dir.filePath(MetricsTextfileName))), lines);
}

QTEST_GUILESS_MAIN(tst_Metrics)
#include "tst_metrics.moc"
