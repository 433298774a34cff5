// SPDX-License-Identifier: Unlicense
// The per-day history: which date each counted second and click goes to, and the CSV text it is kept in.
#include "TestPaths.h"
#include "core/Causes.h"
#include "core/History.h"
#include "core/HistoryScale.h"
#include "fuzz/FuzzHistoryText.h"
#include "support/TestFiles.h"

#include <QStringEncoder>
#include <QTest>
#include <QTimeZone>
#include <ctime>

// Qt Test runs the private slots in the order they are declared, and initTestCase first of all, so
// the time zone it sets holds for the rest. A slot whose name ends in _data fills the rows for the
// slot of the same name, which fetches a row by column name and runs once for it. The tests follow
// a counted second from its tick through the day's figures to the CSV text and back, then on to
// the chart's scale; the causes of waiting have a text of their own with the same kinds of case.
class tst_History : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seconds_data();
    void seconds();
    void clockSetBackCountsNothingTwice();
    void countedSecondsKeepTheirDate();
    void clicksGoToTheirDate();
    void sumOfDays();
    void parse_data();
    void parse();
    void roundTripAndMerge();
    void countsStopAtTheLargest_data();
    void countsStopAtTheLargest();
    void spreadsheetFormsWrittenBackInOurs();
    void hourScale_data();
    void hourScale();
    void scaledHeight_data();
    void scaledHeight();
    void fuzzCorpus_data();
    void fuzzCorpus();
    void causesParse_data();
    void causesParse();
    void causesWrittenBackInOurForm();
    void causesKeepTheLargest_data();
    void causesKeepTheLargest();
};

namespace {

// The texts here carry no offset, so they are read as local time in the zone initTestCase sets;
// the daylight saving rows depend on that.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), Qt::ISODateWithMs);
}

QDate day(const char* text)
{
    return QDate::fromString(QLatin1String(text), Qt::ISODate);
}

// QStringEncoder leaves the byte order mark out unless asked, and the UTF-16 rows are about files
// that begin with one. The encoded data is turned into a QByteArray at the return, while the
// encoder it refers to still exists.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// The rows below show its value in text: 999999999999999 is read as this count, and one more makes
// the line unreadable.
constexpr qint64 Max = MaxHistoryCount;

// The arguments of one AddSeconds call: a number of whole seconds, the last of which ended at Now.
// With Wasted set they go into the wasted figure as well as the total, never into the wasted
// figure alone.
struct TTick
{
    const char* Now;
    qint64 Seconds;
    bool Wasted;
};

} // namespace

// Lets the list be a column of test data. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace that holds TTick.
Q_DECLARE_METATYPE(QList<TTick>)

void tst_History::initTestCase()
{
    // A zone with daylight saving, so days of 23 and 25 hours are among the cases.
    qputenv("TZ", "Europe/Berlin");
    // Has the C library take up the zone just put in the environment, rather than one it may have
    // read before.
    tzset();
    // On this date the clocks in Berlin go forward, and by noon the offset is two hours, 7200
    // seconds. Where the zone is not in force this fails first, and Qt Test then skips the tests
    // that would give misleading dates.
    QCOMPARE(at("2026-03-29T12:00:00").offsetFromUtc(), 7200);
}

void tst_History::seconds_data()
{
    QTest::addColumn<QList<TTick>>("ticks");
    // The three figures of a day are wasted seconds, total seconds and clicks, in the order of the
    // CSV columns.
    QTest::addColumn<THistoryDays>("days");

    QTest::newRow("one second") << QList<TTick> {{"2026-12-16T10:00:00.250", 1, false}}
                                << THistoryDays {{day("2026-12-16"), {0, 1, 0}}};
    QTest::newRow("waited and not") << QList<TTick> {{"2026-12-16T10:00:01", 1, true},
                                                     {"2026-12-16T10:00:02", 1, false},
                                                     {"2026-12-16T10:00:03", 1, true}}
                                    << THistoryDays {{day("2026-12-16"), {2, 3, 0}}};
    // A second belongs to the date on which it ends: the one ending at 00:00:00.400 goes to the
    // 17th, though 600 ms of it ran on the 16th.
    QTest::newRow("a run across midnight")
        << QList<TTick> {{"2026-12-16T23:59:59.400", 1, true},
                         {"2026-12-17T00:00:00.400", 1, true},
                         {"2026-12-17T00:00:01.400", 1, false}}
        << THistoryDays {{day("2026-12-16"), {1, 1, 0}}, {day("2026-12-17"), {1, 2, 0}}};
    // The second that ends on the stroke of midnight ran on the day before.
    QTest::newRow("ends on the stroke of midnight")
        << QList<TTick> {{"2026-12-17T00:00:00.000", 2, false}} << THistoryDays {{day("2026-12-16"), {0, 2, 0}}};
    // The five seconds end at 2.5, 1.5 and 0.5 seconds after midnight, which makes three for the
    // 17th, and at 0.5 and 1.5 seconds before it, which makes two for the 16th.
    QTest::newRow("stall caught up across midnight")
        << QList<TTick> {{"2026-12-17T00:00:02.500", 5, true}}
        << THistoryDays {{day("2026-12-16"), {2, 2, 0}}, {day("2026-12-17"), {3, 3, 0}}};
    // Going back from 00:00:10, ten seconds belong to the 18th, a full 86400 to the 17th, and the
    // ten left over to the 16th, so one tick can fill more than two dates.
    QTest::newRow("stall over a whole day")
        << QList<TTick> {{"2026-12-18T00:00:10", 86400 + 20, false}}
        << THistoryDays {
               {day("2026-12-16"), {0, 10, 0}}, {day("2026-12-17"), {0, 86400, 0}}, {day("2026-12-18"), {0, 10, 0}}};
    // The 29th has 23 x 3600 = 82800 seconds. Were a day taken as 86400, the 82805 seconds left
    // after the 30th would all land on the 29th and none on the 28th.
    QTest::newRow("stall over a 23-hour day")
        << QList<TTick> {{"2026-03-30T00:00:05", 82800 + 10, false}}
        << THistoryDays {
               {day("2026-03-28"), {0, 5, 0}}, {day("2026-03-29"), {0, 82800, 0}}, {day("2026-03-30"), {0, 5, 0}}};
    // The 25th has 25 x 3600 = 90000 seconds. With a day of 86400, the 24th would get 3605 seconds
    // instead of 5.
    QTest::newRow("stall over a 25-hour day")
        << QList<TTick> {{"2026-10-26T00:00:05", 90000 + 10, true}}
        << THistoryDays {
               {day("2026-10-24"), {5, 5, 0}}, {day("2026-10-25"), {90000, 90000, 0}}, {day("2026-10-26"), {5, 5, 0}}};
}

void tst_History::seconds()
{
    QFETCH(QList<TTick>, ticks);
    QFETCH(THistoryDays, days);
    THistoryRecord record;
    qint64 counted = 0;
    // One record takes the ticks of a row in turn, so seconds of the same date add up across
    // calls.
    for (const TTick& tick : ticks) {
        record.AddSeconds(at(tick.Now), tick.Seconds, tick.Wasted);
        counted += tick.Seconds;
    }
    QCOMPARE(record.Days(), days);
    qint64 recorded = 0;
    for (const TDayFigures& figures : record.Days())
        recorded += figures.Total;
    // The days' totals must come to exactly the seconds put in, so a split at midnight can neither
    // drop a second nor count it on both dates.
    QCOMPARE(recorded, counted);
}

// The wall clock set back an hour (a manual change, a time-zone change): the seconds the counting gives are all
// recorded once, on the date the clock says when they are counted.
void tst_History::clockSetBackCountsNothingTwice()
{
    THistoryRecord record;
    record.AddSeconds(at("2026-12-17T00:30:00"), 1, false);
    record.AddSeconds(at("2026-12-16T23:30:01"), 1, false); // the clock went back across midnight
    record.AddSeconds(at("2026-12-16T23:30:02"), 1, true);
    record.AddSeconds(at("2026-12-17T00:30:03"), 1, false); // and forward again
    // Going back to a date already recorded adds to it: the 16th holds two seconds, one of them
    // wasted, and the 17th holds the first and the last.
    QCOMPARE(record.Days(), (THistoryDays {{day("2026-12-16"), {1, 2, 0}}, {day("2026-12-17"), {0, 2, 0}}}));
}

// Each counted second keeps the date it went to, found by its end on the run's own clock: a tick's seconds split at
// midnight keep both dates, a clock set back starts a run of its own, and what is forgotten is no longer found.
void tst_History::countedSecondsKeepTheirDate()
{
    THistoryRecord record;
    TCountedDates dates;
    // Run's clock: the seconds end at 1000, 2000, ...; the wall clock is 23:59:58 at the second tick.
    const auto count = [&](qint64 endMs, const char* wall, qint64 seconds) {
        // AddSeconds gives its parts from the newest date back, and the walk relies on that order.
        // The tick of four seconds ending at 5000 gives one second for the 17th, added with its
        // end at 5000, then three for the 16th, whose last end is 5000 - 1 x 1000 = 4000. In the
        // other order the two dates would be swapped.
        qint64 lastEnd = endMs;
        for (const auto& [date, counted] : record.AddSeconds(at(wall), seconds, false)) {
            dates.Add(lastEnd, counted, date);
            lastEnd -= counted * 1000;
        }
    };
    count(1000, "2026-12-16T23:59:57", 1);
    count(5000, "2026-12-17T00:00:01", 4); // a late tick across midnight
    count(6000, "2026-12-16T23:00:02", 1); // the clock set back over midnight
    count(7000, "2026-12-16T23:00:03", 1);
    QCOMPARE(dates.DateOf(1000), day("2026-12-16"));
    QCOMPARE(dates.DateOf(4000), day("2026-12-16")); // ended on the stroke of midnight
    QCOMPARE(dates.DateOf(5000), day("2026-12-17"));
    QCOMPARE(dates.DateOf(6000), day("2026-12-16"));
    QCOMPARE(dates.DateOf(7000), day("2026-12-16"));
    // Neighbouring seconds of one date join even when they come from different ticks: 1000 to 4000
    // on the 16th, 5000 on the 17th, and 6000 to 7000 on the 16th again. The first and last stay
    // apart, although the date is the same, because another date lies between them.
    QCOMPARE(dates.RunCount(), 3);
    QVERIFY(!dates.DateOf(8000).isValid()); // not counted
    QVERIFY(!dates.DateOf(2500).isValid()); // no second ends there
    // The limit itself is kept: the second that ends at exactly 5000 can still be looked up.
    dates.ForgetBefore(5000);
    QVERIFY(!dates.DateOf(3000).isValid());
    QCOMPARE(dates.DateOf(5000), day("2026-12-17"));

    // A day of ticks a second apart is one run.
    TCountedDates day;
    // The local variable hides the helper day(), so the date is built with QDate here.
    for (qint64 second = 1; second <= 86400; ++second)
        day.Add(second * 1000, 1, QDate(2026, 12, 16));
    // Joining keeps the list of runs short however long the program counts; without it this day
    // would hold 86400 entries.
    QCOMPARE(day.RunCount(), 1);
}

// A click has a moment but no length, so nothing is split: two clicks 200 ms apart on either side
// of midnight go to different dates.
void tst_History::clicksGoToTheirDate()
{
    THistoryRecord record;
    record.AddClick(at("2026-12-16T23:59:59.900"));
    record.AddClick(at("2026-12-17T00:00:00.100"));
    record.AddClick(at("2026-12-17T08:00:00"));
    QCOMPARE(record.Days(), (THistoryDays {{day("2026-12-16"), {0, 0, 1}}, {day("2026-12-17"), {0, 0, 2}}}));
    record.Clear();
    QVERIFY(record.IsEmpty());
}

void tst_History::sumOfDays()
{
    const THistoryDays days {
        {day("2026-12-01"), {1, 10, 1}}, {day("2026-12-10"), {2, 20, 2}}, {day("2026-12-16"), {4, 40, 4}}};
    // Both ends of the range are included: the 10th and the 16th give 2 + 4, 20 + 40 and 2 + 4.
    QCOMPARE(SumOfDays(days, day("2026-12-10"), day("2026-12-16")), (TDayFigures {6, 60, 6}));
    // A range that falls between recorded dates gives zeros.
    QCOMPARE(SumOfDays(days, day("2026-12-02"), day("2026-12-09")), TDayFigures {});
    // The first day of the calendar serves as an open start, so the range takes in all three days.
    QCOMPARE(SumOfDays(days, QDate(1, 1, 1), day("2026-12-31")), (TDayFigures {7, 70, 7}));
}

void tst_History::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<THistoryDays>("days");
    // Lines that could not be read, in the order they stood in the file and without the line feed
    // that ended them.
    QTest::addColumn<QList<QByteArray>>("foreign");

    QTest::newRow("empty") << QByteArray() << THistoryDays {} << QList<QByteArray> {};
    QTest::newRow("two days") << HistoryHeader + "2026-12-15,10,100,3\n2026-12-16,754,28800,41\n"
                              << THistoryDays {{day("2026-12-15"), {10, 100, 3}}, {day("2026-12-16"), {754, 28800, 41}}}
                              << QList<QByteArray> {};
    // The days come out by date, whatever order the file has, and the last line counts even though
    // nothing ends it.
    QTest::newRow("out of order, CRLF, no last line end")
        << QByteArray("date,wasted_seconds,total_seconds,clicks\r\n2026-12-16,1,2,3\r\n2026-12-15,4,5,6")
        << THistoryDays {{day("2026-12-15"), {4, 5, 6}}, {day("2026-12-16"), {1, 2, 3}}} << QList<QByteArray> {};
    QTest::newRow("a date twice adds up") << HistoryHeader + "2026-12-16,1,2,3\n2026-12-16,10,20,30\n"
                                          << THistoryDays {{day("2026-12-16"), {11, 22, 33}}} << QList<QByteArray> {};
    QTest::newRow("no header") << QByteArray("2026-12-16,1,2,3\n") << THistoryDays {{day("2026-12-16"), {1, 2, 3}}}
                               << QList<QByteArray> {};
    // One unreadable field makes the whole line foreign, and the lines around it are still read.
    // The cases are plain text, month 13, a negative count, a field too few, a field too many, a
    // letter for a number, a number beyond 64 bits, and a date cut short at the end of the file.
    QTest::newRow("lines that do not read") << HistoryHeader
            + "2026-12-16,1,2,3\nnotes: slow disk\n2026-13-01,1,2,3\n2026-12-17,-1,2,3\n2026-12-18,1,2\n"
              "2026-12-19,1,2,3,4\n2026-12-20,x,2,3\n2026-12-21,1,99999999999999999999,3\n2026-12-2"
                                            << THistoryDays {{day("2026-12-16"), {1, 2, 3}}}
                                            << QList<QByteArray> {"notes: slow disk",
                                                                  "2026-13-01,1,2,3",
                                                                  "2026-12-17,-1,2,3",
                                                                  "2026-12-18,1,2",
                                                                  "2026-12-19,1,2,3,4",
                                                                  "2026-12-20,x,2,3",
                                                                  "2026-12-21,1,99999999999999999999,3",
                                                                  "2026-12-2"};
    // A first line that is not the known header is not passed over as one; it is kept like other
    // text that does not read.
    QTest::newRow("a foreign header") << QByteArray("Date;Wasted\n") << THistoryDays {}
                                      << QList<QByteArray> {"Date;Wasted"};

    // Damaged counts: whatever the reader lets through, every sum and the chart's scale must take.
    QTest::newRow("a day total the chart could not scale")
        << HistoryHeader + "2026-12-15,5,61847529062400,1\n"
        << THistoryDays {{day("2026-12-15"), {5, 61847529062400, 1}}} << QList<QByteArray> {};
    // The limit is on the value: fifteen nines are taken, while 10^15 turns the whole line
    // foreign, although its other two counts are fine.
    QTest::newRow("the largest count, and one digit more")
        << HistoryHeader
            + "2026-12-15,999999999999999,999999999999999,999999999999999\n2026-12-16,1000000000000000,1,1\n"
        << THistoryDays {{day("2026-12-15"), {Max, Max, Max}}} << QList<QByteArray> {"2026-12-16,1000000000000000,1,1"};

    // What a spreadsheet writes when it saves the file back.
    QTest::newRow("byte order mark before a first data row")
        << QByteArray("\xEF\xBB\xBF"
                      "2026-01-05,10,20,1\n2026-01-06,1,2,3\n")
        << THistoryDays {{day("2026-01-05"), {10, 20, 1}}, {day("2026-01-06"), {1, 2, 3}}} << QList<QByteArray> {};
    // More than one mark in a row is dropped, at the start of the file as well as before a later
    // line. The literal is broken after the mark because a hex escape takes in the hex digits that
    // follow, and would swallow the digits of 2026.
    QTest::newRow("byte order marks before the header and a line") << "\xEF\xBB\xBF\xEF\xBB\xBF" + HistoryHeader
            + "\xEF\xBB\xBF"
              "2026-01-05,10,20,1\n" << THistoryDays {{day("2026-01-05"), {10, 20, 1}}}
                                                                   << QList<QByteArray> {};
    // Quotes are settled field by field, so a line may mix quoted and bare ones, and a quoted
    // header is still known as the header.
    QTest::newRow("quoted fields, CR LF")
        << QByteArray(
               "\"date\",\"wasted_seconds\",\"total_seconds\",\"clicks\"\r\n\"2026-01-05\",\"10\",\"20\",\"1\"\r\n"
               "2026-01-06,\"1\",2,\"3\"\r\n")
        << THistoryDays {{day("2026-01-05"), {10, 20, 1}}, {day("2026-01-06"), {1, 2, 3}}} << QList<QByteArray> {};
    // The header decides the separator for the lines below it. The last line has only two fields,
    // so it is foreign, and it keeps its carriage return, which is dropped only from lines that
    // are read.
    QTest::newRow("semicolons where the header has them")
        << QByteArray("date;wasted_seconds;total_seconds;clicks\r\n2026-01-05;10;20;1\r\n\"2026-01-06\";1;2;3\r\n"
                      "my notes; slow\r\n")
        << THistoryDays {{day("2026-01-05"), {10, 20, 1}}, {day("2026-01-06"), {1, 2, 3}}}
        << QList<QByteArray> {"my notes; slow\r"};
    // Without such a header the comma is the separator, so this line is a single field and is kept
    // as foreign.
    QTest::newRow("semicolons without a header that has them")
        << QByteArray("2026-01-05;10;20;1\n") << THistoryDays {} << QList<QByteArray> {"2026-01-05;10;20;1"};
    QTest::newRow("tabs where the header has them")
        << QByteArray("date\twasted_seconds\ttotal_seconds\tclicks\n2026-01-05\t10\t20\t1\n")
        << THistoryDays {{day("2026-01-05"), {10, 20, 1}}} << QList<QByteArray> {};
    // Foreign text from a UTF-16 file is held as UTF-8, which is why the one letter U+00FC is
    // expected as the two bytes C3 BC.
    QTest::newRow("UTF-16 little-endian with a byte order mark")
        << utf16(QStringLiteral("date,wasted_seconds,total_seconds,clicks\r\n2026-01-05,10,20,1\r\nNotiz \u00FC\r\n"),
                 QStringConverter::Utf16LE)
        << THistoryDays {{day("2026-01-05"), {10, 20, 1}}} << QList<QByteArray> {"Notiz \xC3\xBC\r"};
    QTest::newRow("UTF-16 big-endian with a byte order mark")
        << utf16(QStringLiteral("date;wasted_seconds;total_seconds;clicks\n2026-01-05;10;20;1\n"),
                 QStringConverter::Utf16BE)
        << THistoryDays {{day("2026-01-05"), {10, 20, 1}}} << QList<QByteArray> {};
    // A quote left open stays on its line: the days after it are still read.
    QTest::newRow("quotes that do not close or do not end a field")
        << HistoryHeader + "\"2026-01-05,10,20,1\n\"2026-01-06\"x,1,2,3\n2026-01-07,1,\"2\"\"\",3\n2026-01-08,1,2,3\n"
        << THistoryDays {{day("2026-01-08"), {1, 2, 3}}}
        << QList<QByteArray> {"\"2026-01-05,10,20,1", "\"2026-01-06\"x,1,2,3", "2026-01-07,1,\"2\"\"\",3"};
}

void tst_History::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(THistoryDays, days);
    QFETCH(QList<QByteArray>, foreign);
    const THistoryText text = THistoryText::Parse(bytes);
    QCOMPARE(text.Days(), days);
    QCOMPARE(text.ForeignLines(), foreign);
}

// What is written reads back the same; adding one run's figures to another's file keeps both.
void tst_History::roundTripAndMerge()
{
    THistoryText text = THistoryText::Parse(HistoryHeader + "2026-12-16,1,2,3\nhand written\n2026-12-14,4,5,6\n");
    // Writing sorts the days by date and puts foreign lines after them, so the hand-written line
    // moves from the middle to the end.
    QCOMPARE(text.Bytes(), HistoryHeader + "2026-12-14,4,5,6\n2026-12-16,1,2,3\nhand written\n");
    // Once in this form the text no longer changes: reading and writing it again gives the same
    // bytes, so repeated saves do not shift lines about.
    QCOMPARE(THistoryText::Parse(text.Bytes()).Bytes(), text.Bytes());

    THistoryRecord first;
    first.AddSeconds(at("2026-12-16T12:00:00"), 60, true);
    THistoryRecord second;
    second.AddSeconds(at("2026-12-16T12:00:30"), 30, false);
    second.AddClick(at("2026-12-17T09:00:00"));
    text.Add(first.Days());
    text.Add(second.Days());
    // For the 16th the file's 1, 2, 3 meet 60 wasted seconds from the first record and 30 that
    // were not wasted from the second: 1 + 60 = 61 wasted, 2 + 60 + 30 = 92 in total, and still 3
    // clicks. The 17th was not in the file and is added.
    QCOMPARE(text.Days(),
             (THistoryDays {
                 {day("2026-12-14"), {4, 5, 6}}, {day("2026-12-16"), {61, 92, 3}}, {day("2026-12-17"), {0, 0, 1}}}));
    QCOMPARE(text.Bytes(), HistoryHeader + "2026-12-14,4,5,6\n2026-12-16,61,92,3\n2026-12-17,0,0,1\nhand written\n");
}

void tst_History::countsStopAtTheLargest_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<THistoryDays>("added"); // another run's figures, as a save adds them
    QTest::addColumn<QByteArray>("written");

    // 10,000 times 10^15 is about 10^19, more than the 9.2 x 10^18 a qint64 can hold. The sum
    // therefore has to stop at the limit row by row; cutting it down at the end would come after
    // it had wrapped.
    QByteArray manyRows = HistoryHeader;
    for (int row = 0; row < 10'000; ++row)
        manyRows += "2026-01-10,999999999999999,999999999999999,999999999999999\n";
    QTest::newRow("10,000 rows of the largest counts for one date")
        << manyRows << THistoryDays {}
        << HistoryHeader + "2026-01-10,999999999999999,999999999999999,999999999999999\n";
    // Each figure stops on its own: the two seconds figures stay at the limit while the clicks
    // still go from 7 to 8, and the next day is added as usual.
    QTest::newRow("today at the largest count, and a run's seconds added")
        << HistoryHeader + "2026-12-16,999999999999999,999999999999999,7\n"
        << THistoryDays {{day("2026-12-16"), {44, 44, 1}}, {day("2026-12-17"), {1, 1, 0}}}
        << HistoryHeader + "2026-12-16,999999999999999,999999999999999,8\n2026-12-17,1,1,0\n";
}

// Sums stop at the largest count the reader takes instead of wrapping round, so what is written reads back as the
// same days, each date once.
void tst_History::countsStopAtTheLargest()
{
    QFETCH(QByteArray, file);
    QFETCH(THistoryDays, added);
    QFETCH(QByteArray, written);
    THistoryText text = THistoryText::Parse(file);
    text.Add(added);
    QCOMPARE(text.Bytes(), written);
    // A sum past the limit would be written with sixteen digits and come back as a foreign line,
    // losing the day's figures. That is why the foreign lines must be empty here.
    const THistoryText again = THistoryText::Parse(text.Bytes());
    QCOMPARE(again.Days(), text.Days());
    QVERIFY(again.ForeignLines().isEmpty());
    const TDayFigures all = SumOfDays(again.Days(), QDate(1, 1, 1), QDate(9999, 12, 31));
    QVERIFY(all.Wasted >= 0 && all.Wasted <= Max && all.Total >= 0 && all.Total <= Max);
    // Adding up days has the same limit as adding to one: Max + Max, Max + 1 and Max + 0 each give
    // Max.
    QCOMPARE(SumOfDays({{day("2026-01-01"), {Max, Max, Max}}, {day("2026-01-02"), {Max, 1, 0}}}, QDate(1, 1, 1),
                       QDate(9999, 12, 31)),
             (TDayFigures {Max, Max, Max}));
}

// A file a spreadsheet saved back is written again in the program's own form; what it could not read stays as it was.
void tst_History::spreadsheetFormsWrittenBackInOurs()
{
    const QByteArray saved
        = "\xEF\xBB\xBF\"date\";\"wasted_seconds\";\"total_seconds\";\"clicks\"\r\n"
          "\"2026-01-06\";\"1\";\"2\";\"3\"\r\n\"2026-01-05\";\"10\";\"20\";\"1\"\r\n\"notes; mine\";;;\r\n";
    // The days are written with commas, without quotes and with plain line feeds, in date order.
    // The note is written byte for byte, its semicolons and carriage return included.
    QCOMPARE(THistoryText::Parse(saved).Bytes(),
             HistoryHeader + "2026-01-05,10,20,1\n2026-01-06,1,2,3\n\"notes; mine\";;;\r\n");
}

void tst_History::hourScale_data()
{
    QTest::addColumn<qint64>("most");
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<qint64>("hoursPerStep");
    QTest::newRow("nothing") << qint64(0) << qint64(1) << qint64(1);
    QTest::newRow("a second") << qint64(1) << qint64(1) << qint64(1);
    // Hours are rounded up, so one second past the hour needs a second step.
    QTest::newRow("an hour and a second") << qint64(3601) << qint64(2) << qint64(1);
    // Four steps are the most in these rows. Ten hours over four, rounded up, is 3 hours a step,
    // and four such steps reach 12; steps of 2 hours would take five.
    QTest::newRow("10 hours") << qint64(36000) << qint64(4) << qint64(3);
    // 8.4 hours round up to 9, which over four gives 3 hours a step, and three steps are then
    // enough.
    QTest::newRow("8.4 hours") << qint64(30240) << qint64(3) << qint64(3);
    // 17,179,869,184 hours a line would be 0 in an int: the division by zero of a damaged day.
    QTest::newRow("the damaged day's total") << qint64(61847529062400) << qint64(4) << qint64(4294967296);
    // The count is 277,777,777,778 hours when rounded up, and a quarter of that, rounded up again,
    // is the step expected here.
    QTest::newRow("the largest count") << Max << qint64(4) << qint64(69444444445);
    // Four steps of this size come to about 2.3 x 10^18 seconds, a quarter of the type's range.
    // The top can thus be worked out in 64 bits, but it lies below the count itself.
    QTest::newRow("the type's largest") << std::numeric_limits<qint64>::max() << qint64(4) << qint64(160127986750951);
}

void tst_History::hourScale()
{
    QFETCH(qint64, most);
    QFETCH(qint64, steps);
    QFETCH(qint64, hoursPerStep);
    const THourScale scale = THourScale::Above(most);
    QCOMPARE(scale.Steps, steps);
    QCOMPARE(scale.HoursPerStep, hoursPerStep);
    // Even an empty chart has a top of at least an hour, so a height can be divided by it.
    QVERIFY(scale.TopSeconds() >= 3600);
    // Only counts up to the limit, the largest the reader lets through, must fit under the top;
    // the row with the type's largest value does not.
    if (most <= Max)
        QVERIFY(scale.TopSeconds() >= most);
}

void tst_History::scaledHeight_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("height");
    QTest::newRow("nothing") << qint64(0) << qint64(3600) << 100 << 0;
    QTest::newRow("half") << qint64(1800) << qint64(3600) << 100 << 50;
    QTest::newRow("the top") << qint64(3600) << qint64(3600) << 100 << 100;
    // Heights are held between 0 and the given pixels: a value above the top fills the bar and
    // goes no further.
    QTest::newRow("above the top: wasted above its total") << Max << qint64(3600) << 179 << 179;
    // 179 pixels x 10^15 seconds does not fit in 64 bits... once the pixels are a tall screen's.
    QTest::newRow("a product beyond 64 bits") << Max - 1 << Max << 2'000'000'000 << 1'999'999'999;
    QTest::newRow("below zero") << qint64(-5) << qint64(3600) << 100 << 0;
}

void tst_History::scaledHeight()
{
    QFETCH(qint64, seconds);
    QFETCH(qint64, top);
    QFETCH(int, pixels);
    QFETCH(int, height);
    // The height is rounded down. In the row with two billion pixels the product is about 2 x
    // 10^24, far beyond 64 bits, and the exact result lies just under 2,000,000,000, so
    // 1,999,999,999 is expected.
    QCOMPARE(ScaledHeight(seconds, top, pixels), height);
}

void tst_History::fuzzCorpus_data()
{
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(FUZZ_HISTORY_CORPUS_DIR));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    // An empty or wrong directory would otherwise leave the test without a row, and nothing would
    // be checked.
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

// The seed inputs of the history fuzzer, the inputs that crashed or wrapped among them, run through its checks.
void tst_History::fuzzCorpus()
{
    QFETCH(QString, path);
    QFile file(path);
    // Opened without text mode, so carriage returns reach the checks as they are in the file.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The result is empty when the checks hold; otherwise it is the text shown with the failure.
    const QString fault = FuzzHistoryText(file.readAll());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

namespace {

// "2026-12-16 make 30; 2026-12-17 a,b 5": the causes of days as text, to compare at a glance.
QString causesText(const TCauseDays& days)
{
    // Follows the containers' own order, by date and then by cause, so the expected texts in the
    // rows are sorted the same way.
    QStringList parts;
    for (auto day = days.begin(); day != days.end(); ++day) {
        for (auto cause = day->begin(); cause != day->end(); ++cause)
            parts << QStringLiteral("%1 %2 %3").arg(day.key().toString(Qt::ISODate), cause.key()).arg(cause.value());
    }
    return parts.join(QStringLiteral("; "));
}

// The causes rows build their text from the byte string header, so it is decoded from UTF-8 before
// it is encoded again.
QByteArray utf16(const QByteArray& utf8, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

} // namespace

void tst_History::causesParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("causes");
    // Only the number of foreign lines is given; their text is checked by writing and reading them
    // again.
    QTest::addColumn<int>("foreign");

    // The header constant has no line end of its own.
    const QByteArray header = TCausesText::Header + '\n';
    QTest::newRow("own form") << header + "2026-12-16,make,30\n2026-12-16,sleep,7\n2026-12-17,button,2\n"
                              << "2026-12-16 make 30; 2026-12-16 sleep 7; 2026-12-17 button 2" << 0;
    // Inside quotes a comma is part of the cause, and two quotes stand for one.
    QTest::newRow("a cause in quotes") << header + "2026-12-16,\"a, \"\"b\"\"\",5\n"
                                       << "2026-12-16 a, \"b\" 5" << 0;
    QTest::newRow("two lines of one date and cause add up") << header + "2026-12-16,make,30\n2026-12-16,make,12\n"
                                                            << "2026-12-16 make 42" << 0;
    QTest::newRow("no header") << QByteArray("2026-12-16,make,30\n") << "2026-12-16 make 30" << 0;
    QTest::newRow("semicolons, CR LF and byte order marks")
        << QByteArray("\xEF\xBB\xBF\"date\";\"cause\";\"wasted_seconds\"\r\n\"2026-12-16\";\"cargo test\";\"30\"\r\n")
        << "2026-12-16 cargo test 30" << 0;
    // The header is known whatever the case of its letters, and a line with commas still reads
    // below a header with tabs.
    QTest::newRow("tabs") << QByteArray("DATE\tCause\twasted_seconds\n2026-12-16\tmake\t3\n2026-12-17,apt,4\n")
                          << "2026-12-16 make 3; 2026-12-17 apt 4" << 0;
    QTest::newRow("UTF-16 with a byte order mark")
        << utf16(header + "2026-12-16,caf\xC3\xA9,9\n", QStringConverter::Utf16LE) << "2026-12-16 caf\u00E9 9" << 0;
    // A hand edit can put anything in a cause; it is cleaned as every cause is.
    QTest::newRow("a formula and control characters cleaned")
        << header + "2026-12-16,=cmd|x,1\n2026-12-16,a\x1b[1mb,2\n"
        << "2026-12-16 a [1mb 2; 2026-12-16 cmd|x 1" << 0;
    // Lines of one date usually follow each other; dates that come back, and a damaged one between, read the same.
    QTest::newRow("dates out of order, a damaged one between")
        << header
            + "2026-12-16,make,1\n2026-13-01,make,1\n2026-12-16,apt,2\n2026-12-15,make,3\n2026-12-16,make,4\n"
              "2026-12-15 ,make,5\n2026-12-15,apt,6\n"
        << "2026-12-15 apt 6; 2026-12-15 make 3; 2026-12-16 apt 2; 2026-12-16 make 5" << 2;
    // The six foreign lines have a month 13, no count, an empty cause, an open quote, a negative
    // count and a count of sixteen digits. The blank line at the end is not among them.
    QTest::newRow("damaged lines kept") << header
            + "2026-12-16,make,30\n2026-13-01,make,1\n2026-12-16,make\n2026-12-16,,4\n2026-12-16,\"open,5\n"
              "2026-12-16,make,-1\n2026-12-16,make,1234567890123456\n\n"
                                        << "2026-12-16 make 30" << 6;
}

void tst_History::causesParse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, causes);
    QFETCH(int, foreign);
    const TCausesText text = TCausesText::Parse(bytes);
    QCOMPARE(causesText(text.Days()), causes);
    QCOMPARE(text.ForeignLines().size(), foreign);
    // What is written reads back as the same, lines it could not read included.
    const TCausesText again = TCausesText::Parse(text.Bytes());
    QCOMPARE(again.Days(), text.Days());
    QCOMPARE(again.ForeignLines(), text.ForeignLines());
}

void tst_History::causesWrittenBackInOurForm()
{
    const TCausesText text = TCausesText::Parse(
        "date;cause;wasted_seconds\r\n2026-12-17;\"b;c\";3\r\n2026-12-16;\" x\";2\r\n2026-12-16;make;1\r\nnote\r\n");
    // The space before x is cleaned away, and the causes of one date are sorted by name. "b;c"
    // stays in quotes although the separator is now a comma, while the note keeps its own carriage
    // return.
    QCOMPARE(text.Bytes(), TCausesText::Header + "\n2026-12-16,make,1\n2026-12-16,x,2\n2026-12-17,\"b;c\",3\nnote\r\n");
    // The export is made from the days alone, so the note is not in it, and its lines end in CR
    // LF.
    QCOMPARE(TCausesText::ExportBytes(text.Days()),
             TCausesText::Header + "\r\n2026-12-16,make,1\r\n2026-12-16,x,2\r\n2026-12-17,\"b;c\",3\r\n");
}

void tst_History::causesKeepTheLargest_data()
{
    QTest::addColumn<int>("causeCount");
    QTest::addColumn<qint64>("saved"); // what the file holds of each before
    QTest::addColumn<qint64>("added"); // and what is added to each
    QTest::addColumn<int>("kept");
    QTest::addColumn<qint64>("other");

    // Cause i counts i + 1 seconds of each: the 49 largest are kept, the rest summed as "other".
    QTest::newRow("fifty kept as they are") << 50 << qint64(0) << qint64(1) << 50 << qint64(0);
    // The counts are 1 to 51. The 49 largest, 3 to 51, keep their names, and 1 + 2 goes to the
    // fiftieth entry, the sum of the rest.
    QTest::newRow("fifty-one: two summed") << 51 << qint64(0) << qint64(1) << 50 << qint64(1 + 2);
    // 12 to 60 are the 49 largest, which leaves 1 to 11 with a sum of 66.
    QTest::newRow("sixty") << 60 << qint64(0) << qint64(1) << 50 << qint64((11 * 12) / 2);
    QTest::newRow("counts stop at the largest") << 1 << MaxHistoryCount - 1 << qint64(5) << 1 << qint64(0);
    // The first cause has 1 - 1 = 0 seconds and disappears; the other two keep the 2 they had.
    QTest::newRow("a count moved away drops the cause") << 3 << qint64(1) << qint64(-1) << 2 << qint64(0);
}

void tst_History::causesKeepTheLargest()
{
    QFETCH(int, causeCount);
    QFETCH(qint64, saved);
    QFETCH(qint64, added);
    QFETCH(int, kept);
    QFETCH(qint64, other);
    const QDate date(2026, 12, 16);
    TCauseDays before;
    TCauseDays more;
    qint64 sum = 0;
    for (int i = 0; i < causeCount; ++i) {
        // Two digits with a leading zero, so that c00 always names the cause with the smallest
        // count in the rows that add seconds.
        const QString cause = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
        // The one moved away is the first, which held a second more than it lost.
        before[date][cause] = saved + (added < 0 && i > 0 ? 1 : 0);
        more[date][cause] = added < 0 ? (i == 0 ? added : 0) : added * (i + 1);
        // The expected sum stops each cause at the limit in the same way, or the row that reaches
        // it could not match.
        sum += std::min(MaxHistoryCount, before[date][cause] + more[date][cause]);
    }
    // The earlier counts go through the written form first, so the new ones are added to what was
    // read from a file, as in a save.
    TCausesText text = TCausesText::Parse(TCausesText::ExportBytes(before));
    text.Add(more);
    const TDayCauses& causes = text.Days().value(date);
    QCOMPARE(causes.size(), kept);
    // A cause that is not there gives 0, so the rows without a summed rest expect 0 here.
    QCOMPARE(causes.value(OtherCause), other);
    qint64 total = 0;
    for (const qint64 count : causes) {
        QVERIFY(count > 0 && count <= MaxHistoryCount);
        total += count;
    }
    QCOMPARE(total, sum); // nothing lost, nothing counted twice
    // The smallest count is the first to lose its name, and only when there are more causes than a
    // day may hold. The row that takes seconds away is left out, because there c00 goes for
    // another reason.
    if (causeCount > 1 && added > 0)
        QVERIFY(!causes.contains(QStringLiteral("c00")) == (causeCount > MaxCausesPerDay));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_History)
#include "tst_history.moc"
