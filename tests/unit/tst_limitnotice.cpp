// SPDX-License-Identifier: Unlicense
// When the day's share earns the notification at the limit, and what it says.
#include "core/LimitNotice.h"

#include <QTest>

// Checks when a notice is due and how it is worded, using plain values and a fixed date, so the
// real clock plays no part. Each row of due_data runs due once with the day's figures, the limit
// in percent and the date of the last notice; a new case needs only a new row.
class tst_LimitNotice : public QObject
{
    Q_OBJECT

private slots:
    void due_data();
    void due();
    void text();
};

void tst_LimitNotice::due_data()
{
    QTest::addColumn<TDayFigures>("figures");
    QTest::addColumn<qint32>("limit");
    QTest::addColumn<QDate>("lastNotice");
    QTest::addColumn<bool>("due");

    // A null date stands for no notice given so far.
    const QDate never;
    const QDate yesterday(2026, 12, 16);
    const QDate today(2026, 12, 17);
    QTest::newRow("reached") << TDayFigures {900, 1800, 0} << 40 << never << true;
    QTest::newRow("reached exactly") << TDayFigures {720, 1800, 0} << 40 << yesterday << true;
    QTest::newRow("below") << TDayFigures {700, 1800, 0} << 40 << never << false;
    // In whole percent as the window shows it: 39.9 % has not reached 40 %.
    QTest::newRow("a part below") << TDayFigures {3990, 10000, 0} << 40 << never << false;
    // 900 of 1800 is 50 %, well over the limit, so only the date holds this one back.
    QTest::newRow("given today already") << TDayFigures {900, 1800, 0} << 40 << today << false;
    // The share is 100 %, but the total is one second short of 1800.
    QTest::newRow("under half an hour") << TDayFigures {1799, 1799, 0} << 10 << never << false;
    QTest::newRow("nothing counted") << TDayFigures {} << 10 << never << false;
}

void tst_LimitNotice::due()
{
    QFETCH(TDayFigures, figures);
    QFETCH(qint32, limit);
    QFETCH(QDate, lastNotice);
    QFETCH(bool, due);
    QCOMPARE(LimitNoticeDue(figures, limit, QDate(2026, 12, 17), lastNotice), due);
}

void tst_LimitNotice::text()
{
    QCOMPARE(LimitNoticeSummary({756, 1800, 0}, 40),
             QStringLiteral("Quobble: 42 % of today went into waiting (limit 40 %)"));
    QCOMPARE(LimitNoticeBody(QString(), 0), QString());
    // 3725 seconds are 3600 + 2 * 60 + 5.
    QCOMPARE(LimitNoticeBody(QStringLiteral("make"), 3725), QStringLiteral("Most of it: make (01h 02m 05s)"));
}

QTEST_GUILESS_MAIN(tst_LimitNotice)
#include "tst_limitnotice.moc"
