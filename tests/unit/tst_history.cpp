// SPDX-License-Identifier: GPL-3.0-or-later
// The per-day history: which date each counted second and click goes to, and the CSV text it is kept in.
#include "core/History.h"
#include "support/TestFiles.h"

#include <QTest>
#include <QTimeZone>
#include <ctime>

class tst_History : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seconds_data();
    void seconds();
    void clockSetBackCountsNothingTwice();
    void clicksGoToTheirDate();
    void sumOfDays();
    void parse_data();
    void parse();
    void roundTripAndMerge();
};

namespace {

QDateTime at(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), Qt::ISODateWithMs);
}

QDate day(const char* text)
{
    return QDate::fromString(QLatin1String(text), Qt::ISODate);
}

struct TTick
{
    const char* Now;
    qint64 Seconds;
    bool Wasted;
};

} // namespace

Q_DECLARE_METATYPE(QList<TTick>)

void tst_History::initTestCase()
{
    // A zone with daylight saving, so days of 23 and 25 hours are among the cases.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCOMPARE(at("2026-03-29T12:00:00").offsetFromUtc(), 7200);
}

void tst_History::seconds_data()
{
    QTest::addColumn<QList<TTick>>("ticks");
    QTest::addColumn<THistoryDays>("days");

    QTest::newRow("one second") << QList<TTick> {{"2026-12-16T10:00:00.250", 1, false}}
                                << THistoryDays {{day("2026-12-16"), {0, 1, 0}}};
    QTest::newRow("waited and not") << QList<TTick> {{"2026-12-16T10:00:01", 1, true},
                                                     {"2026-12-16T10:00:02", 1, false},
                                                     {"2026-12-16T10:00:03", 1, true}}
                                    << THistoryDays {{day("2026-12-16"), {2, 3, 0}}};
    QTest::newRow("a run across midnight")
        << QList<TTick> {{"2026-12-16T23:59:59.400", 1, true},
                         {"2026-12-17T00:00:00.400", 1, true},
                         {"2026-12-17T00:00:01.400", 1, false}}
        << THistoryDays {{day("2026-12-16"), {1, 1, 0}}, {day("2026-12-17"), {1, 2, 0}}};
    // The second that ends on the stroke of midnight ran on the day before.
    QTest::newRow("ends on the stroke of midnight")
        << QList<TTick> {{"2026-12-17T00:00:00.000", 2, false}} << THistoryDays {{day("2026-12-16"), {0, 2, 0}}};
    QTest::newRow("stall caught up across midnight")
        << QList<TTick> {{"2026-12-17T00:00:02.500", 5, true}}
        << THistoryDays {{day("2026-12-16"), {2, 2, 0}}, {day("2026-12-17"), {3, 3, 0}}};
    QTest::newRow("stall over a whole day")
        << QList<TTick> {{"2026-12-18T00:00:10", 86400 + 20, false}}
        << THistoryDays {
               {day("2026-12-16"), {0, 10, 0}}, {day("2026-12-17"), {0, 86400, 0}}, {day("2026-12-18"), {0, 10, 0}}};
    QTest::newRow("stall over a 23-hour day")
        << QList<TTick> {{"2026-03-30T00:00:05", 82800 + 10, false}}
        << THistoryDays {
               {day("2026-03-28"), {0, 5, 0}}, {day("2026-03-29"), {0, 82800, 0}}, {day("2026-03-30"), {0, 5, 0}}};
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
    for (const TTick& tick : ticks) {
        record.AddSeconds(at(tick.Now), tick.Seconds, tick.Wasted);
        counted += tick.Seconds;
    }
    QCOMPARE(record.Days(), days);
    qint64 recorded = 0;
    for (const TDayFigures& figures : record.Days())
        recorded += figures.Total;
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
    QCOMPARE(record.Days(), (THistoryDays {{day("2026-12-16"), {1, 2, 0}}, {day("2026-12-17"), {0, 2, 0}}}));
}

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
    QCOMPARE(SumOfDays(days, day("2026-12-10"), day("2026-12-16")), (TDayFigures {6, 60, 6}));
    QCOMPARE(SumOfDays(days, day("2026-12-02"), day("2026-12-09")), TDayFigures {});
    QCOMPARE(SumOfDays(days, QDate(1, 1, 1), day("2026-12-31")), (TDayFigures {7, 70, 7}));
}

void tst_History::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<THistoryDays>("days");
    QTest::addColumn<QList<QByteArray>>("foreign");

    QTest::newRow("empty") << QByteArray() << THistoryDays {} << QList<QByteArray> {};
    QTest::newRow("two days") << HistoryHeader + "2026-12-15,10,100,3\n2026-12-16,754,28800,41\n"
                              << THistoryDays {{day("2026-12-15"), {10, 100, 3}}, {day("2026-12-16"), {754, 28800, 41}}}
                              << QList<QByteArray> {};
    QTest::newRow("out of order, CRLF, no last line end")
        << QByteArray("date,wasted_seconds,total_seconds,clicks\r\n2026-12-16,1,2,3\r\n2026-12-15,4,5,6")
        << THistoryDays {{day("2026-12-15"), {4, 5, 6}}, {day("2026-12-16"), {1, 2, 3}}} << QList<QByteArray> {};
    QTest::newRow("a date twice adds up") << HistoryHeader + "2026-12-16,1,2,3\n2026-12-16,10,20,30\n"
                                          << THistoryDays {{day("2026-12-16"), {11, 22, 33}}} << QList<QByteArray> {};
    QTest::newRow("no header") << QByteArray("2026-12-16,1,2,3\n") << THistoryDays {{day("2026-12-16"), {1, 2, 3}}}
                               << QList<QByteArray> {};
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
    QTest::newRow("a foreign header") << QByteArray("Date;Wasted\n") << THistoryDays {}
                                      << QList<QByteArray> {"Date;Wasted"};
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
    QCOMPARE(text.Bytes(), HistoryHeader + "2026-12-14,4,5,6\n2026-12-16,1,2,3\nhand written\n");
    QCOMPARE(THistoryText::Parse(text.Bytes()).Bytes(), text.Bytes());

    THistoryRecord first;
    first.AddSeconds(at("2026-12-16T12:00:00"), 60, true);
    THistoryRecord second;
    second.AddSeconds(at("2026-12-16T12:00:30"), 30, false);
    second.AddClick(at("2026-12-17T09:00:00"));
    text.Add(first.Days());
    text.Add(second.Days());
    QCOMPARE(text.Days(),
             (THistoryDays {
                 {day("2026-12-14"), {4, 5, 6}}, {day("2026-12-16"), {61, 92, 3}}, {day("2026-12-17"), {0, 0, 1}}}));
    QCOMPARE(text.Bytes(), HistoryHeader + "2026-12-14,4,5,6\n2026-12-16,61,92,3\n2026-12-17,0,0,1\nhand written\n");
}

QTEST_GUILESS_MAIN(tst_History)
#include "tst_history.moc"
