// SPDX-License-Identifier: Unlicense
// The arithmetic behind the display: two-digit fields, durations and the wasted percentage.
#include "core/Counting.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

// Checks the functions that turn counts of seconds into display text and percentages, and the
// counter that turns clock readings into whole seconds. Qt Test calls a slot once for each row of
// its namesake ending in _data, and those rows hold hand-picked limits with their exact results.
// Two slots have no rows: on x86 they build a floating-point reference and compare it with the
// functions over a dense range of small counts and a random sample of large ones. The slots share
// no state, so each can run alone.
class tst_Counting : public QObject
{
    Q_OBJECT

private slots:
    void twoDigits_data();
    void twoDigits();
    void formatDuration_data();
    void formatDuration();
    void formatDurationMatchesDateTimeDecomposition();
    void formatHours_data();
    void formatHours();
    void wastedPercent_data();
    void wastedPercent();
    void wastedPercentMatchesExtendedPrecision();
    void shareText_data();
    void shareText();
    void secondsFromClock_data();
    void secondsFromClock();
};

void tst_Counting::twoDigits_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00";
    QTest::newRow("seven") << 7 << "07";
    QTest::newRow("nine") << 9 << "09";
    QTest::newRow("ten") << 10 << "10";
    QTest::newRow("forty-two") << 42 << "42";
    // Two digits is the least width, not a limit: a larger number must keep its leading digit.
    QTest::newRow("hundred") << 100 << "100";
}

void tst_Counting::twoDigits()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(TwoDigits(n), text);
}

void tst_Counting::formatDuration_data()
{
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00h 00m 00s";
    QTest::newRow("one") << 1 << "00h 00m 01s";
    QTest::newRow("minute") << 60 << "00h 01m 00s";
    QTest::newRow("3725") << 3725 << "01h 02m 05s";
    QTest::newRow("last of the day") << 86399 << "23h 59m 59s";
    QTest::newRow("a whole day wraps") << 86400 << "00h 00m 00s";
    // 90061 = 86400 + 3661: the whole day drops out, and 3661 leaves one hour, one minute and one
    // second.
    QTest::newRow("90061") << 90061 << "01h 01m 01s";
    // 2147483647 is 24855 whole days and 11647 seconds, and 11647 = 3 * 3600 + 14 * 60 + 7.
    QTest::newRow("largest count") << 2147483647 << "03h 14m 07s";
}

void tst_Counting::formatDuration()
{
    QFETCH(qint32, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatDuration(seconds), text);
}

// The display is defined through a date-time value in days: seconds * (1/86400) stored as a double, its day
// fraction rounded to milliseconds. Integer division must give the same fields for every count.
void tst_Counting::formatDurationMatchesDateTimeDecomposition()
{
#if defined(__x86_64__) || defined(__i386__)
    auto viaDateTime = [](qint32 s) {
        const long double perSecond = 1.0L / 86400.0L;
        // The product is formed in extended precision and rounded once, to double, as the day
        // value is stored. Doing it all in double would round twice and could give another
        // reference.
        const double days = static_cast<double>(static_cast<long double>(s) * perSecond);
        const double fraction = days - std::floor(days);
        // A fraction just under 1 can round up to 86400000 ms; the remainder turns that into
        // midnight instead of 24 hours.
        const qint64 ms = static_cast<qint64>(std::nearbyint(fraction * 86400000.0)) % 86400000;
        const int h = static_cast<int>(ms / 3600000);
        const int m = static_cast<int>(ms / 60000 % 60);
        const int sec = static_cast<int>(ms / 1000 % 60);
        return TwoDigits(h) + "h " + TwoDigits(m) + "m " + TwoDigits(sec) + "s";
    };
    // Three whole days and the second after them, so each day boundary is crossed with every
    // second around it.
    for (qint32 s = 0; s <= 3 * 86400; ++s) {
        if (FormatDuration(s) != viaDateTime(s))
            QFAIL(qPrintable(QString("%1 s: %2 against %3").arg(s).arg(FormatDuration(s), viaDateTime(s))));
    }
    // A fixed seed gives the same sample on each run, so a failure can be repeated.
    QRandomGenerator random(20261215);
    for (int i = 0; i < 200000; ++i) {
        // The bound is exclusive, so the largest count is not drawn here; formatDuration_data has
        // a row for it.
        const qint32 s = static_cast<qint32>(random.bounded(2147483647u));
        if (FormatDuration(s) != viaDateTime(s))
            QFAIL(qPrintable(QString("%1 s: %2 against %3").arg(s).arg(FormatDuration(s), viaDateTime(s))));
    }
#else
    QSKIP("needs the x87 extended type to build the reference");
#endif
}

// Totals over many days keep every hour, where the window's clock face drops whole days.
void tst_Counting::formatHours_data()
{
    // Qt Test wants a value of exactly the column's type, hence the casts on the plain literals
    // below.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00h 00m 00s";
    QTest::newRow("last of the day") << qint64(86399) << "23h 59m 59s";
    QTest::newRow("a whole day is kept") << qint64(86400) << "24h 00m 00s";
    QTest::newRow("a hundred hours") << qint64(360000) << "100h 00m 00s";
    // 2777777 hours are 9999997200 seconds; the 2800 left over are 46 minutes and 40 seconds.
    QTest::newRow("beyond 32 bits") << qint64(10000000000) << "2777777h 46m 40s";
    // The hours themselves beyond 32 bits: the largest count the history file holds.
    QTest::newRow("hours beyond 32 bits") << qint64(999'999'999'999'999) << "277777777777h 46m 39s";
}

void tst_Counting::formatHours()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatHours(seconds), text);
}

void tst_Counting::wastedPercent_data()
{
    QTest::addColumn<qint32>("wasted");
    QTest::addColumn<qint32>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("nothing wasted") << 0 << 1 << 0;
    QTest::newRow("all wasted") << 1 << 1 << 100;
    // 53/100 has no exact binary form. In extended precision the quotient and the product are each
    // rounded, the result ends just below 53, and truncation makes it 52. A plain wasted * 100 /
    // total would give 53 and fail this row. 50/100 is exactly 0.5 and stays 50.
    QTest::newRow("53 of 100") << 53 << 100 << 52;
    QTest::newRow("59 of 100") << 59 << 100 << 58;
    QTest::newRow("50 of 100") << 50 << 100 << 50;
    QTest::newRow("7 of 100") << 7 << 100 << 7;
    QTest::newRow("1 of 3") << 1 << 3 << 33;
    QTest::newRow("2 of 3") << 2 << 3 << 66;
    QTest::newRow("35 of 100") << 35 << 100 << 35;
    QTest::newRow("one of the largest") << 1 << 2147483647 << 0;
    // The share is about 99.99999995, which truncation leaves at 99.
    QTest::newRow("all but one of the largest") << 2147483646 << 2147483647 << 99;
}

void tst_Counting::wastedPercent()
{
    QFETCH(qint32, wasted);
    QFETCH(qint32, total);
    QFETCH(int, percent);
    QCOMPARE(WastedPercent(wasted, total), percent);
}

// The integer emulation against the real 80-bit type, where the machine has one.
void tst_Counting::wastedPercentMatchesExtendedPrecision()
{
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_MSC_VER)
    // A long double of 8 bytes would be a plain double, and the reference would then round
    // differently from the results it is to confirm.
    static_assert(sizeof(long double) >= 10, "x87 extended long double expected");
    auto extended = [](qint32 w, qint32 t) {
        // volatile makes each step a stored value, so division and multiplication are rounded one
        // after the other and cannot be merged or rearranged.
        volatile long double quotient = static_cast<long double>(w) / static_cast<long double>(t);
        volatile long double product = quotient * 100.0L;
        return static_cast<int>(product);
    };
    // Every share of every total up to 5000, about 12.5 million pairs. Totals start at 1 because
    // the reference divides by them.
    for (qint32 t = 1; t <= 5000; ++t) {
        for (qint32 w = 0; w <= t; ++w) {
            if (WastedPercent(w, t) != extended(w, t))
                QFAIL(qPrintable(
                    QString("%1 of %2: %3 against %4").arg(w).arg(t).arg(WastedPercent(w, t)).arg(extended(w, t))));
        }
    }
    QRandomGenerator random(1215);
    for (int i = 0; i < 2000000; ++i) {
        // The upper bound is exclusive, so totals run from 1 to 2147483647 and fit the signed
        // type.
        const qint32 t = static_cast<qint32>(random.bounded(1u, 2147483648u));
        // Half the sample near whole percents, where the two roundings decide the result.
        qint32 w;
        if (i % 2 == 0) {
            // Adding 1 in unsigned arithmetic lets w reach t without overflow when t is the
            // largest qint32.
            w = static_cast<qint32>(random.bounded(static_cast<quint32>(t) + 1));
        } else {
            const qint64 k = random.bounded(101);
            // Up to two either side of a whole percent: t = 1000 and k = 53 give 528 to 532. The
            // product needs 64 bits, as t * 100 can pass 2^31.
            const qint64 nearWhole = static_cast<qint64>(t) * k / 100 + random.bounded(-2, 3);
            // k = 0 can land below zero and k = 100 above the total, so the value is brought back
            // into 0 to t.
            w = static_cast<qint32>(qBound<qint64>(qint64(0), nearWhole, qint64(t)));
        }
        if (WastedPercent(w, t) != extended(w, t))
            QFAIL(qPrintable(
                QString("%1 of %2: %3 against %4").arg(w).arg(t).arg(WastedPercent(w, t)).arg(extended(w, t))));
    }
#else
    QSKIP("needs the x87 extended type for the reference");
#endif
}

void tst_Counting::secondsFromClock_data()
{
    // Clock readings in milliseconds after the start, and the seconds each reading hands out.
    QTest::addColumn<QList<qint64>>("readings");
    QTest::addColumn<QList<qint64>>("seconds");
    QTest::newRow("on time") << QList<qint64> {1000, 2000, 3000} << QList<qint64> {1, 1, 1};
    // 5000 ms pass between the first two readings, so the second hands out 5 at once.
    QTest::newRow("a stall is caught up") << QList<qint64> {1000, 6000, 7000} << QList<qint64> {1, 5, 1};
    // Part seconds carry over to the next reading instead of being dropped.
    QTest::newRow("late by part seconds") << QList<qint64> {1600, 3000} << QList<qint64> {1, 2};
    // A timer may fire a few milliseconds early; a stray wake-up well inside a second counts nothing.
    QTest::newRow("early tick") << QList<qint64> {995, 1295, 2000} << QList<qint64> {1, 0, 1};
    // With the row above this brackets the allowance for early ticks: 5 ms early counts the
    // second, 100 ms early does not. The second withheld at 900 is handed out at 1000.
    QTest::newRow("too early") << QList<qint64> {900, 1000} << QList<qint64> {0, 1};
    QTest::newRow("clock standing still") << QList<qint64> {0, 0, 999} << QList<qint64> {0, 0, 1};
}

void tst_Counting::secondsFromClock()
{
    QFETCH(QList<qint64>, readings);
    QFETCH(QList<qint64>, seconds);
    // A start other than zero shows that time is measured from the start given, not from the
    // clock's own zero.
    const qint64 start = 5'000'000;
    // One counter takes all of a row's readings, since each result depends on what was handed out
    // before: 1600 gives 1, then 3000 gives 3 - 1 = 2.
    TSecondCounter counter(start);
    QList<qint64> taken;
    for (qint64 reading : readings)
        taken << counter.Take(start + reading);
    QCOMPARE(taken, seconds);
}

// These results do not follow WastedPercent's rounding: 59 of 100 is 59 here and 58 in
// wastedPercent_data.
void tst_Counting::shareText_data()
{
    QTest::addColumn<qint64>("wasted");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0LL << 100LL << "en_US"
                          << "0%";
    // A total of zero must give a text too, without a division by it.
    QTest::newRow("nothing counted") << 0LL << 0LL << "en_US"
                                     << "0%";
    QTest::newRow("half") << 50LL << 100LL << "en_US"
                          << "50%";
    QTest::newRow("whole percents are truncated, as the window's") << 59LL << 100LL << "en_US"
                                                                   << "59%";
    QTest::newRow("just one percent") << 1LL << 100LL << "en_US"
                                      << "1%";
    // The window would say "00%" of these.
    QTest::newRow("below one percent: one decimal") << 95LL << 10'000LL << "en_US"
                                                    << "0.9%";
    // 95 of 10000 is 0.95 percent, cut to 0.9 and not rounded up to 1.0.
    QTest::newRow("a decimal comma where the locale writes one") << 95LL << 10'000LL << "de_DE"
                                                                 << "0,9%";
    // 0.05 percent cut to one decimal would read as zero; the sign keeps it apart from a true
    // "0%".
    QTest::newRow("below a tenth") << 5LL << 10'000LL << "en_US"
                                   << "<0.1%";
    QTest::newRow("all") << 3600LL << 3600LL << "en_US"
                         << "100%";
    QTest::newRow("more wasted than counted, as a damaged record may say") << 200LL << 100LL << "en_US"
                                                                           << "100%";
    QTest::newRow("counts of a damaged record") << 999'999'999'999'999LL << 999'999'999'999'999LL << "en_US"
                                                << "100%";
    QTest::newRow("digit grouping of the locale is no concern below a thousand") << 1LL << 3LL << "en_US"
                                                                                 << "33%";
}

void tst_Counting::shareText()
{
    QFETCH(qint64, wasted);
    QFETCH(qint64, total);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // The locale is passed in, so the result does not hang on the settings of the machine running
    // the test.
    QCOMPARE(ShareText(wasted, total, QLocale(locale)), text);
}

// Starts a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(tst_Counting)
#include "tst_counting.moc"
