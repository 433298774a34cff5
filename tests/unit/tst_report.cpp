// SPDX-License-Identifier: Unlicense
// The report of a period: its figures summed, its causes ranked, the three forms it is printed in, and "quobble
// report" itself on files of its own.
#include "TestPaths.h"
#include "core/Report.h"
#include "support/TestFiles.h"
#include "support/UserFolders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// Checks the report on two levels: the library calls that sum, rank and print a period, and the
// "report" command of the built program. The library tests share one small fixture, Days and
// Causes, whose dates are fixed so that expected texts can hold literal dates. command() writes
// the same fixture to a history and a causes file, moved to end on the current day, and runs the
// program as a child process. The figures thus agree on both levels: the last two days waste 700
// of 3000 seconds wherever they are asked for.
class tst_Report : public QObject
{
    Q_OBJECT

private slots:
    void periodAndCauses_data();
    void periodAndCauses();
    void topCausesEndInOther();
    void unsavedFiguresAdded();
    void forms();
    void command_data();
    void command();
};

namespace {

// The last day of the fixture, not the real current day. Only command() has to translate it, as
// the program reads the clock itself.
const QDate Today(2026, 12, 17);

// Turns a ranking into one line such as "make 300, apt 150", so that a single comparison covers
// names, seconds and order, and a failure prints both lists whole. An empty list gives an empty
// string.
QString rankedText(const QList<TRankedCause>& causes)
{
    QStringList parts;
    for (const TRankedCause& cause : causes)
        parts << QStringLiteral("%1 %2").arg(cause.Cause).arg(cause.Seconds);
    return parts.join(QStringLiteral(", "));
}

// Three days: the first from before causes were kept.
const THistoryDays Days {
    {Today.addDays(-2), {500, 1000, 0}},
    {Today.addDays(-1), {300, 2000, 0}},
    {Today, {400, 1000, 0}},
};
// On both of these days the causes add up to the day's wasted time in Days: 200 + 100 = 300 and
// 100 + 250 + 50 = 400. Change one map and the other must follow, or a remainder for "other"
// appears in rows that expect none.
const TCauseDays Causes {
    {Today.addDays(-1), {{"make", 200}, {"apt", 100}}},
    {Today, {{"make", 100}, {"button", 250}, {"apt", 50}}},
};

} // namespace

void tst_Report::periodAndCauses_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<qint64>("wasted");
    QTest::addColumn<qint64>("total");
    // Pairs of cause and seconds in any order, since the test sorts them before it compares.
    QTest::addColumn<QString>("ranked");

    QTest::newRow("today") << Today << Today << qint64(400) << qint64(1000) << "button 250, apt 50, make 100";
    // Both ends of the period count: 300 + 400 = 700 wasted of 2000 + 1000 = 3000, and make is 200
    // + 100 = 300 over the two days.
    QTest::newRow("the last two days") << Today.addDays(-1) << Today << qint64(700) << qint64(3000)
                                       << "make 300, button 250, apt 150";
    // What no cause names (a day from before they were kept) is "other"'s: the causes add up to the wasted time.
    QTest::newRow("all three") << Today.addDays(-2) << Today << qint64(1200) << qint64(4000)
                               << "other 500, make 300, button 250, apt 150";
    // A day that neither map holds gives zeros and an empty ranking, not an "other" of 0.
    QTest::newRow("a day with nothing") << Today.addDays(1) << Today.addDays(1) << qint64(0) << qint64(0) << "";
}

void tst_Report::periodAndCauses()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(qint64, wasted);
    QFETCH(qint64, total);
    QFETCH(QString, ranked);
    const TCauseReport report = MakeReport(Days, Causes, {first, last});
    QCOMPARE(report.Wasted, wasted);
    QCOMPARE(report.Total, total);
    // Largest first, equals by name.
    QList<TRankedCause> expected;
    // The empty text of a day with nothing must give no parts at all; without SkipEmptyParts it
    // would give one nameless cause of 0 seconds.
    for (const QString& part : ranked.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        expected.append({part.section(u' ', 0, 0), part.section(u' ', 1).toLongLong()});
    // A stable sort leaves causes of equal seconds in the order the row lists them, so a row with
    // a tie has to list the tied names alphabetically.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TRankedCause& a, const TRankedCause& b) { return a.Seconds > b.Seconds; });
    QCOMPARE(rankedText(report.Causes), rankedText(expected));
    qint64 sum = 0;
    for (const TRankedCause& cause : report.Causes)
        sum += cause.Seconds;
    QCOMPARE(sum, wasted);
}

void tst_Report::topCausesEndInOther()
{
    const QList<TRankedCause> causes {{"make", 50}, {"other", 40}, {"apt", 30}, {"cargo", 20}, {"sleep", 10}};
    // The limit counts named causes only, and "other" comes on top of it. With 2, make and apt
    // stay, and cargo 20 and sleep 10 join the 40 already there to make 70.
    QCOMPARE(rankedText(TopCauses(causes, 2)), QStringLiteral("make 50, apt 30, other 70"));
    // With room for every name nothing is folded in, yet "other" still goes last although its 40
    // is more than apt's 30.
    QCOMPARE(rankedText(TopCauses(causes, 10)), QStringLiteral("make 50, apt 30, cargo 20, sleep 10, other 40"));
    // Without an "other" in the list and with nothing cut off, none is added.
    QCOMPARE(rankedText(TopCauses(causes.mid(2), 10)), QStringLiteral("apt 30, cargo 20, sleep 10"));
}

void tst_Report::unsavedFiguresAdded()
{
    // What a running window has not saved yet, a second moved from the button to a wait among it.
    THistoryDays days = Days;
    TCauseDays causes = Causes;
    // The unsaved causes, 61 - 1, add up to the 60 unsaved wasted seconds, so the sums still
    // agree: 249 + 161 + 50 = 460. A negative amount has to be subtracted from the saved one (250
    // - 1), not dropped.
    AddUnsaved(days, causes, {{Today, {60, 60, 1}}}, {{Today, {{"make", 61}, {"button", -1}}}});
    const TCauseReport report = MakeReport(days, causes, {Today, Today});
    QCOMPARE(report.Wasted, 460);
    QCOMPARE(rankedText(report.Causes), QStringLiteral("button 249, make 161, apt 50"));
}

void tst_Report::forms()
{
    TCauseReport report = MakeReport(Days, Causes, {Today.addDays(-1), Today});
    // Added after the sums are made, and with 0 seconds, so no other figure changes. Its comma and
    // quotes exercise the escaping of the CSV and JSON forms.
    report.Causes.append({"a, \"b\"", 0});
    // Percentages are cut, not rounded: 300 of 700 is 42.8 and prints as 42, so the shares need
    // not reach 100. The first column is as wide as the longest name, here 6 characters, plus two
    // blanks.
    QCOMPARE(ReportText(report),
             QStringLiteral("2026-12-16 to 2026-12-17 (2 days)\n"
                            "wasted 00h 11m 40s of 00h 50m 00s (23%)\n"
                            "\n"
                            "cause   time         share\n"
                            "make    00h 05m 00s    42%\n"
                            "button  00h 04m 10s    35%\n"
                            "apt     00h 02m 30s    21%\n"
                            "a, \"b\"  00h 00m 00s     0%\n"));
    // The field with a comma and quotes is put in quotes, with its own quotes doubled. Lines end
    // in CR LF.
    QCOMPARE(ReportCsv(report),
             QByteArray("what,cause,seconds,percent\r\n"
                        "wasted,,700,23\r\n"
                        "total,,3000,100\r\n"
                        "cause,make,300,42\r\n"
                        "cause,button,250,35\r\n"
                        "cause,apt,150,21\r\n"
                        "cause,\"a, \"\"b\"\"\",0,0\r\n"));
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(ReportJson(report), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json.value("first").toString(), QStringLiteral("2026-12-16"));
    QCOMPARE(json.value("last").toString(), QStringLiteral("2026-12-17"));
    QCOMPARE(json.value("days").toInteger(), 2);
    QCOMPARE(json.value("wasted_seconds").toInteger(), 700);
    QCOMPARE(json.value("total_seconds").toInteger(), 3000);
    QCOMPARE(json.value("wasted_percent").toInteger(), 23);
    const QJsonArray causes = json.value("causes").toArray();
    QCOMPARE(causes.size(), 4);
    QCOMPARE(causes[0].toObject().value("cause").toString(), QStringLiteral("make"));
    QCOMPARE(causes[0].toObject().value("wasted_seconds").toInteger(), 300);
    QCOMPARE(causes[0].toObject().value("percent").toInteger(), 42);
    QCOMPARE(causes[3].toObject().value("cause").toString(), QStringLiteral("a, \"b\""));
}

void tst_Report::command_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("record"); // the files exist
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // what standard output starts with, or standard error for a failure

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Today alone is 400 of 1000 seconds, which is 6m 40s of 16m 40s.
    QTest::newRow("today") << QStringList {} << true << 0 << today + "\nwasted 00h 06m 40s of 00h 16m 40s (40%)\n";
    QTest::newRow("two days as csv") << QStringList {"--days", "2", "--format", "csv"} << true << 0
                                     << "what,cause,seconds,percent\r\nwasted,,700,23\r\n";
    // The same two days as the row above, asked for by date. Only the opening brace is compared
    // here; command() recognises this row by its "--format=json" argument and parses the whole
    // output.
    QTest::newRow("since as json") << QStringList {"--since", QDate::currentDate().addDays(-1).toString(Qt::ISODate),
                                                   "--format=json"}
                                   << true << 0 << "{";
    // Status 1 is for a record that is missing, 125 for arguments that are refused.
    QTest::newRow("no record yet") << QStringList {} << false << 1 << "quobble report: no record yet: ";
    QTest::newRow("unknown option") << QStringList {"--weeks", "2"} << true << 125
                                    << "quobble report: Unknown option 'weeks'.";
    QTest::newRow("days not a number") << QStringList {"--days", "two"} << true << 125
                                       << "quobble report: --days takes a number";
    QTest::newRow("both periods") << QStringList {"--days", "2", "--since", today} << true << 125
                                  << "quobble report: --days and --since";
    QTest::newRow("a date in the future")
        << QStringList {"--since", "2999-01-01"} << true << 125 << "quobble report: --since takes a date up to today";
    QTest::newRow("unknown format") << QStringList {"--format", "xml"} << true << 125
                                    << "quobble report: --format is text, csv or json";
}

// The command on files of its own, with no window and no display.
void tst_Report::command()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, record);
    QFETCH(int, status);
    QFETCH(QString, output);
    TUserFolders folders;
    // Read after the TUserFolders object is made, and passed on to the child through the
    // environment below, so that the test and the program use the same folder.
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quobble");
    if (record) {
        QVERIFY(QDir().mkpath(folder));
        // The dates are shifted to this day: the report is of the days up to today.
        QByteArray days = HistoryHeader;
        QByteArray causes = TCausesText::Header + '\n';
        // If the current day were 2027-01-06 the shift would be 20, and the fixture's 2026-12-16
        // would be written as 2027-01-05.
        const qint64 shift = Today.daysTo(QDate::currentDate());
        for (auto day = Days.begin(); day != Days.end(); ++day)
            days += day.key().addDays(shift).toString(Qt::ISODate).toLatin1() + ',' + QByteArray::number(day->Wasted)
                + ',' + QByteArray::number(day->Total) + ",0\n";
        // The export brings its own header. That and the two bytes after it are cut off, as the
        // header is already in place with a plain new line.
        causes += TCausesText::ExportBytes([&] {
                      TCauseDays shifted;
                      for (auto day = Causes.begin(); day != Causes.end(); ++day)
                          shifted[day.key().addDays(shift)] = *day;
                      return shifted;
                  }())
                      .sliced(TCausesText::Header.size() + 2);
        writeBytes(folder + QStringLiteral("/history.csv"), days);
        writeBytes(folder + QStringLiteral("/causes.csv"), causes);
    }
    QProcess report;
    report.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    report.start(QStringLiteral(QUOBBLE_EXECUTABLE), QStringList {QStringLiteral("report")} + arguments);
    QVERIFY(report.waitForFinished(30000));
    const QString out = QString::fromUtf8(report.readAllStandardOutput());
    const QString err = QString::fromUtf8(report.readAllStandardError());
    QCOMPARE(report.exitCode(), status);
    // A failure has to explain itself on standard error, a success prints to standard output. Both
    // streams are shown if the start does not match.
    QVERIFY2((status == 0 ? out : err).startsWith(output), qPrintable(out + err));
    if (status == 0)
        QVERIFY2(err.isEmpty(), qPrintable(err));
    if (arguments.contains(QStringLiteral("--format=json"))) {
        const QJsonObject json = QJsonDocument::fromJson(out.toUtf8()).object();
        QCOMPARE(json.value("wasted_seconds").toInteger(), 700);
        QCOMPARE(json.value("causes").toArray().size(), 3);
    }
    // A report only reads: it leaves no lock and no file behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             record ? QStringList({"causes.csv", "history.csv"}) : QStringList());
}

QTEST_GUILESS_MAIN(tst_Report)
#include "tst_report.moc"
