// SPDX-License-Identifier: Unlicense
// The one rule for wasted time: the union of every source of waiting, in whole seconds of the run.
#include "core/Waiting.h"

#include <QTest>

class tst_Waiting : public QObject
{
    Q_OBJECT

private slots:
    void wastedIsTheUnion_data();
    void wastedIsTheUnion();
    void holdCountsAsBefore();
    void wastedSecondsLandOnTheSecondsCovered();
    void forgottenWaitsEnd();
    void stoppedWaitsStillExpire();
    void manyWaitsStayCheap();
};

namespace {

// Drives a union and the window's counters through a script of steps, one per text, each at a time in seconds:
//   "0.5 begin a", "3.2 end a", "4 tick", "0.5 hold", "5.5 release", "10 record 8" (seconds that ended then),
//   "2.5 reset-wasted", "2.5 reset-all" (the window's Ctrl and Shift presses), "2 stop a", "4 cont a" (the process of
//   wait a stopped from then, and running again). A wait's cause is its name; a recorded wait's is "r" unless named
//   after its length ("10 record 8 make"); the button's is "button".
// Checks after every tick that nothing counts more wasted than total, and that the causes add up to the wasted seconds.
struct TRun
{
    TWaitingUnion Union {0};
    QHash<QString, TWaitingUnion::TSource> Sources;
    qint32 Total = 0;
    qint32 Wasted = 0;
    qint64 WindowFromMs = 0;
    qint64 UnionWasted = 0;
    qint64 UnionSeconds = 0;
    QMap<QString, qint64> Causes;
    QStringList Failures;

    QString CausesText() const
    {
        QStringList parts;
        for (auto cause = Causes.begin(); cause != Causes.end(); ++cause) {
            if (cause.value() != 0)
                parts << QStringLiteral("%1:%2").arg(cause.key()).arg(cause.value());
        }
        return parts.join(u' ');
    }

    void Step(const QString& step)
    {
        const QStringList words = step.split(u' ');
        const qint64 at = qRound64(words[0].toDouble() * 1000);
        const QString& verb = words[1];
        if (verb == u"begin") {
            Sources[words[2]] = Union.Begin(at, words[2]);
        } else if (verb == u"end") {
            Union.End(Sources.value(words[2]), at);
        } else if (verb == u"stop") {
            Union.Hold(Sources.value(words[2]), at);
        } else if (verb == u"cont") {
            Union.Resume(Sources.value(words[2]), at);
        } else if (verb == u"hold") {
            Union.SetHeld(true);
        } else if (verb == u"release") {
            Union.SetHeld(false);
        } else if (verb == u"record") {
            Union.Record(at, qRound64(words[2].toDouble() * 1000), words.value(3, QStringLiteral("r")));
        } else if (verb == u"reset-wasted" || verb == u"reset-all") {
            Wasted = 0;
            if (verb == u"reset-all")
                Total = 0;
            WindowFromMs = Union.CountedMs();
        } else if (verb == u"tick") {
            const TWaitingUnion::TTick tick = Union.Tick(at);
            UnionSeconds += tick.Seconds;
            UnionWasted += tick.WastedEndsMs.size();
            AddTick(Total, Wasted, tick, WindowFromMs);
            if (tick.WastedCauses.size() != tick.WastedEndsMs.size())
                Failures << QStringLiteral("after %1: %2 causes for %3 seconds")
                                .arg(step)
                                .arg(tick.WastedCauses.size())
                                .arg(tick.WastedEndsMs.size());
            for (const QString& cause : tick.WastedCauses)
                ++Causes[cause];
            for (const auto& move : tick.Moved) {
                --Causes[move.From];
                ++Causes[move.To];
            }
            qint64 sum = 0;
            for (const qint64 count : std::as_const(Causes)) {
                sum += count;
                if (count < 0)
                    Failures << QStringLiteral("after %1: a cause below zero: %2").arg(step, CausesText());
            }
            if (sum != UnionWasted)
                Failures
                    << QStringLiteral("after %1: causes %2 for %3 wasted").arg(step, CausesText()).arg(UnionWasted);
            if (Wasted > Total || UnionWasted > UnionSeconds || Wasted < 0)
                Failures << QStringLiteral("after %1: window %2 of %3, run %4 of %5")
                                .arg(step)
                                .arg(Wasted)
                                .arg(Total)
                                .arg(UnionWasted)
                                .arg(UnionSeconds);
        } else {
            Failures << QStringLiteral("unknown step %1").arg(step);
        }
    }
};

// Ticks at whole seconds from first to last.
QStringList ticks(int first, int last)
{
    QStringList steps;
    for (int second = first; second <= last; ++second)
        steps << QStringLiteral("%1 tick").arg(second);
    return steps;
}

QStringList sorted(QStringList steps)
{
    std::stable_sort(steps.begin(), steps.end(), [](const QString& a, const QString& b) {
        return a.section(u' ', 0, 0).toDouble() < b.section(u' ', 0, 0).toDouble();
    });
    return steps;
}

} // namespace

void tst_Waiting::wastedIsTheUnion_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<qint64>("runWasted");
    QTest::addColumn<qint32>("windowTotal");
    QTest::addColumn<qint32>("windowWasted");
    QTest::addColumn<QString>("causes"); // every wasted second's cause, counted over the run

    QTest::newRow("two overlapping waits count once")
        << sorted(QStringList {"0.2 begin a", "1.5 begin b", "3.2 end a", "4.2 end b"} + ticks(1, 6)) << qint64(4) << 6
        << 4 << QStringLiteral("a:4");
    QTest::newRow("a wait inside a hold adds nothing")
        << sorted(QStringList {"0.5 hold", "1.3 begin a", "2.7 end a", "5.5 release"} + ticks(1, 6)) << qint64(5) << 6
        << 5 << QStringLiteral("a:2 button:3");
    QTest::newRow("a wait that outlasts a hold adds what lies outside it")
        << sorted(QStringList {"0.5 hold", "1.3 begin a", "2.5 release", "4.3 end a"} + ticks(1, 6)) << qint64(4) << 6
        << 4 << QStringLiteral("a:3 button:1");
    QTest::newRow("a recorded wait over time already wasted")
        << sorted(QStringList {"0.5 hold", "3.5 release", "10 record 8"} + ticks(1, 11)) << qint64(10) << 11 << 10
        << QStringLiteral("button:2 r:8");
    QTest::newRow("a recorded wait inside an open one adds nothing")
        << sorted(QStringList {"0.5 begin a", "4 record 2", "6.5 end a"} + ticks(1, 7)) << qint64(6) << 7 << 6
        << QStringLiteral("a:6");
    QTest::newRow("a recorded wait reaching back before the run is clipped to it")
        << sorted(QStringList {"2 record 10"} + ticks(1, 4)) << qint64(2) << 4 << 2 << QStringLiteral("r:2");
    QTest::newRow("a wait that ends twice counts once")
        << sorted(QStringList {"1 begin a", "3 end a", "5 end a"} + ticks(1, 6)) << qint64(2) << 6 << 2
        << QStringLiteral("a:2");
    QTest::newRow("ending an unknown wait changes nothing")
        << sorted(QStringList {"1 end nobody"} + ticks(1, 3)) << qint64(0) << 3 << 0 << QStringLiteral("");
    QTest::newRow("a run of three seconds and a little is three seconds")
        << sorted(QStringList {"0.48 begin a", "3.53 end a"} + ticks(1, 5)) << qint64(3) << 5 << 3
        << QStringLiteral("a:3");
    QTest::newRow("two half seconds make one")
        << sorted(QStringList {"1.2 begin a", "1.7 end a", "3.1 begin b", "3.6 end b"} + ticks(1, 4)) << qint64(1) << 4
        << 1 << QStringLiteral("b:1");
    QTest::newRow("one half second is none")
        << sorted(QStringList {"1.2 begin a", "1.7 end a"} + ticks(1, 4)) << qint64(0) << 4 << 0 << QStringLiteral("");
    QTest::newRow("two waits of four seconds two seconds apart make six")
        << sorted(QStringList {"0.3 begin a", "2.3 begin b", "4.3 end a", "6.3 end b"} + ticks(1, 8)) << qint64(6) << 8
        << 6 << QStringLiteral("a:5 b:1");
    QTest::newRow("a wait still open counts to each tick")
        << sorted(QStringList {"0.5 begin a"} + ticks(1, 5)) << qint64(4) << 5 << 4 << QStringLiteral("a:4");
    // The window's counters reset on their own; what a wait recorded later adds from before the reset is not theirs.
    QTest::newRow("all reset in the middle of a hold")
        << sorted(QStringList {"0.5 hold", "2.5 reset-all", "4.5 release", "6 record 5"} + ticks(1, 7)) << qint64(6)
        << 5 << 4 << QStringLiteral("button:1 r:5");
    QTest::newRow("wasted reset in the middle of a wait")
        << sorted(QStringList {"0.5 begin a", "2.5 reset-wasted", "5.5 end a"} + ticks(1, 6)) << qint64(5) << 6 << 4
        << QStringLiteral("a:5");
    // A wait whose process is stopped covers nothing until it runs again, whatever else waits meanwhile.
    QTest::newRow("a stopped wait covers nothing until it runs again")
        << sorted(QStringList {"0.5 begin a", "2 stop a", "4.5 cont a", "6.5 end a"} + ticks(1, 7)) << qint64(3) << 7
        << 3 << QStringLiteral("a:3");
    QTest::newRow("another wait covers the stop") << sorted(
        QStringList {"0.5 begin a", "1 begin b", "2 stop a", "3.5 end b", "5 cont a", "6 end a"} + ticks(1, 7))
                                                  << qint64(4) << 7 << 4 << QStringLiteral("a:2 b:2");
    QTest::newRow("a wait ended while stopped adds nothing more")
        << sorted(QStringList {"0.5 begin a", "2.5 stop a", "5 end a", "5 cont a"} + ticks(1, 6)) << qint64(2) << 6 << 2
        << QStringLiteral("a:2");
    QTest::newRow("a long recorded wait after a reset of all")
        << sorted(QStringList {"3.5 reset-all", "9 record 9"} + ticks(1, 10)) << qint64(9) << 7 << 6
        << QStringLiteral("r:9");
    // Each second goes to the source that began first of those covering it; the button to none while a wait covers it.
    QTest::newRow("an inner recorded wait is the outer wait's")
        << sorted(QStringList {"0.5 begin a", "3 record 2 t", "4.5 end a"} + ticks(1, 5)) << qint64(4) << 5 << 4
        << QStringLiteral("a:4");
    QTest::newRow("an inner wait that outlasts the outer one keeps the rest")
        << sorted(QStringList {"0.5 begin a", "2.5 begin b", "3.5 end a", "6.5 end b"} + ticks(1, 7)) << qint64(6) << 7
        << 6 << QStringLiteral("a:3 b:3");
    QTest::newRow("a button held during an open wait gives it the seconds")
        << sorted(QStringList {"0.5 begin a", "1.5 hold", "3.5 release", "4.5 end a"} + ticks(1, 5)) << qint64(4) << 5
        << 4 << QStringLiteral("a:4");
    QTest::newRow("a wait recorded over a held button takes its seconds back")
        << sorted(QStringList {"0.5 hold", "3.5 release", "4 record 3.5"} + ticks(1, 5)) << qint64(4) << 5 << 4
        << QStringLiteral("r:4");
    QTest::newRow("a recorded wait that began later leaves the earlier one its seconds")
        << sorted(QStringList {"0.5 begin a", "4.5 end a", "6 record 4"} + ticks(1, 7)) << qint64(5) << 7 << 5
        << QStringLiteral("a:4 r:1");
}

void tst_Waiting::wastedIsTheUnion()
{
    QFETCH(QStringList, steps);
    QFETCH(qint64, runWasted);
    QFETCH(qint32, windowTotal);
    QFETCH(qint32, windowWasted);
    QFETCH(QString, causes);
    TRun run;
    for (const QString& step : steps)
        run.Step(step);
    QVERIFY2(run.Failures.isEmpty(), qPrintable(run.Failures.join(u'\n')));
    QCOMPARE(run.UnionWasted, runWasted);
    QCOMPARE(run.Total, windowTotal);
    QCOMPARE(run.Wasted, windowWasted);
    QCOMPARE(run.CausesText(), causes);
}

void tst_Waiting::holdCountsAsBefore()
{
    // The button is looked at when a tick comes, as it always was: held at the tick, every second that tick counts
    // is wasted (a late tick catches up on all of them); pressed and let go between ticks, none is.
    TWaitingUnion time(0);
    time.SetHeld(true);
    QCOMPARE(time.Tick(1000).WastedEndsMs, QList<qint64>({1000}));
    const TWaitingUnion::TTick late = time.Tick(4500);
    QCOMPARE(late.Seconds, qint64(3));
    QCOMPARE(late.WastedEndsMs, QList<qint64>({2000, 3000, 4000}));
    time.SetHeld(false);
    QVERIFY(time.Tick(5000).WastedEndsMs.isEmpty());
    time.SetHeld(true);
    time.SetHeld(false);
    QVERIFY(time.Tick(6000).WastedEndsMs.isEmpty());
    QVERIFY(!time.Active());
}

void tst_Waiting::wastedSecondsLandOnTheSecondsCovered()
{
    // A wait recorded after it ended makes the seconds it covered wasted, not the seconds of the tick that follows:
    // the history puts each on the date it fell on.
    TWaitingUnion time(0);
    for (int second = 1; second <= 10; ++second)
        QVERIFY(time.Tick(second * 1000).WastedEndsMs.isEmpty());
    time.Record(10'000, 3'000);
    const TWaitingUnion::TTick tick = time.Tick(11'000);
    QCOMPARE(tick.WastedEndsMs, QList<qint64>({8000, 9000, 10000}));
    // The same seconds are never handed out twice.
    time.Record(11'000, 4'000);
    QCOMPARE(time.Tick(12'000).WastedEndsMs, QList<qint64>({11000}));
}

void tst_Waiting::forgottenWaitsEnd()
{
    // A wait whose opener never ends it stops after twelve hours; the tick that ends it says so, and what it wasted
    // stays wasted. An over-long recorded wait counts for a day at most.
    TWaitingUnion time(0);
    const auto forgotten = time.Begin(500);
    const auto ended = time.Begin(600);
    time.End(ended, 700);
    qint64 wasted = 0;
    QList<TWaitingUnion::TSource> expired;
    constexpr qint64 Hour = 3600 * 1000;
    for (qint64 ms = 1000; ms <= 13 * Hour; ms += 1000) {
        const TWaitingUnion::TTick tick = time.Tick(ms);
        wasted += tick.WastedEndsMs.size();
        expired += tick.Expired;
    }
    QCOMPARE(expired, QList<TWaitingUnion::TSource>({forgotten}));
    QVERIFY(!time.IsOpen(forgotten));
    QVERIFY(!time.Active());
    QCOMPARE(wasted, 12 * 3600);

    TWaitingUnion day(0);
    for (qint64 ms = 1000; ms <= 30 * Hour; ms += 60'000)
        day.Tick(ms);
    day.Record(30 * Hour, 29 * Hour);
    QCOMPARE(day.Tick(30 * Hour + 1000).WastedEndsMs.size(), 24 * 3600);
}

void tst_Waiting::stoppedWaitsStillExpire()
{
    // A wait whose process stays stopped is not waiting, and still ends twelve hours after it began.
    TWaitingUnion time(0);
    const auto stopped = time.Begin(500);
    QVERIFY(time.Active());
    time.Hold(stopped, 1500);
    QVERIFY(!time.Active());
    QVERIFY(time.IsOpen(stopped) && time.IsHeld(stopped));
    qint64 wasted = 0;
    QList<TWaitingUnion::TSource> expired;
    for (qint64 ms = 1000; ms <= 13LL * 3600 * 1000; ms += 1000) {
        const TWaitingUnion::TTick tick = time.Tick(ms);
        wasted += tick.WastedEndsMs.size();
        expired += tick.Expired;
    }
    QCOMPARE(expired, QList<TWaitingUnion::TSource>({stopped}));
    QCOMPARE(wasted, 1);
    QVERIFY(!time.IsOpen(stopped));
}

void tst_Waiting::manyWaitsStayCheap()
{
    // A day of short waits, one every few seconds, each shorter than a second: the union keeps no more than a day of
    // them, and every tick still hands out whole seconds only as their measure reaches them.
    TWaitingUnion time(0);
    qint64 wasted = 0;
    qint64 seconds = 0;
    for (qint64 ms = 0; ms < 26LL * 3600 * 1000; ms += 3000) {
        const auto source = time.Begin(ms + 100);
        time.End(source, ms + 700);
        for (int i = 1; i <= 3; ++i) {
            const TWaitingUnion::TTick tick = time.Tick(ms + i * 1000);
            seconds += tick.Seconds;
            wasted += tick.WastedEndsMs.size();
        }
    }
    // 600 ms of every 3 s: a fifth of the time, give or take the part of a second still waiting for the rest.
    QVERIFY2(qAbs(wasted - seconds / 5) <= 1, qPrintable(QStringLiteral("%1 of %2").arg(wasted).arg(seconds)));
}

QTEST_GUILESS_MAIN(tst_Waiting)
#include "tst_waiting.moc"
