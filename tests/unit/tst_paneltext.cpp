// SPDX-License-Identifier: Unlicense
// What a panel shows of the window: the short text, the class its style picks the looks by, waybar's JSON line.
#include "core/PanelText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class tst_PanelText : public QObject
{
    Q_OBJECT

private slots:
    void panel_data();
    void panel();
    void jsonLine();
    void labelsInTheTooltip();
    void shareReached_data();
    void shareReached();
};

namespace {

TPanelState running(quint32 wasted, quint32 total, quint32 percent, bool waiting = false, bool atLimit = false)
{
    TPanelState state;
    state.WindowRuns = true;
    state.WastedSeconds = wasted;
    state.TotalSeconds = total;
    state.Percent = percent;
    state.Waiting = waiting;
    state.TodayAtLimit = atLimit;
    return state;
}

} // namespace

void tst_PanelText::panel_data()
{
    QTest::addColumn<TPanelState>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("klass");

    QTest::newRow("no window") << TPanelState() << ""
                               << "idle";
    // Today's record may be past the limit with no window running: the panel still warns.
    TPanelState absentAtLimit;
    absentAtLimit.TodayAtLimit = true;
    QTest::newRow("no window, limit reached") << absentAtLimit << ""
                                              << "alarm";
    QTest::newRow("seconds") << running(45, 100, 45) << "45s 45%"
                             << "idle";
    QTest::newRow("a minute") << running(60, 600, 10) << "1m 10%"
                              << "idle";
    QTest::newRow("minutes") << running(12 * 60 + 5, 7200, 10, true) << "12m 10%"
                             << "waiting";
    QTest::newRow("an hour") << running(3600, 7200, 50) << "1h 00m 50%"
                             << "idle";
    QTest::newRow("hours") << running(2 * 3600 + 5 * 60 + 59, 5 * 3600, 42, false, true) << "2h 05m 42%"
                           << "alarm";
    QTest::newRow("waiting beats alarm") << running(600, 1000, 60, true, true) << "10m 60%"
                                         << "waiting";
}

void tst_PanelText::panel()
{
    QFETCH(TPanelState, state);
    QFETCH(QString, text);
    QFETCH(QString, klass);
    QCOMPARE(PanelText(state), text);
    QCOMPARE(PanelClass(state), klass);
}

// One line, parsed back into the four fields waybar reads, the percentage a number.
void tst_PanelText::jsonLine()
{
    const QByteArray line = PanelJson(running(12 * 60 + 5, 2 * 3600 + 30, 10, true));
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.keys(), (QStringList {"class", "percentage", "text", "tooltip"}));
    QCOMPARE(object.value("text").toString(), QStringLiteral("12m 10%"));
    QCOMPARE(object.value("class").toString(), QStringLiteral("waiting"));
    QVERIFY(object.value("percentage").isDouble());
    QCOMPARE(object.value("percentage").toInt(), 10);
    // The total in whole minutes: the tooltip does not change with every second by itself.
    QCOMPARE(object.value("tooltip").toString(), QStringLiteral("Quobble: 12m wasted of 2h 00m (10%)\nWaiting"));
}

// What other programs call their waits reaches the panel cleaned (no line breaks, no control characters, quotes
// escaped by the JSON), cut short, and five at most.
void tst_PanelText::labelsInTheTooltip()
{
    TPanelState state = running(5, 10, 50, true);
    state.Labels = QStringList {QStringLiteral("make -j4"), QStringLiteral("say \"hi\"\nrm -rf /\x1b[2J"),
                                QString(200, u'x'),         QStringLiteral("d"),
                                QStringLiteral("e"),        QStringLiteral("f")};
    const QByteArray line = PanelJson(state);
    QCOMPARE(line.count('\n'), 1);
    const QString tooltip = QJsonDocument::fromJson(line).object().value("tooltip").toString();
    const QStringList lines = tooltip.split(u'\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("Waiting: make -j4, say \"hi\" rm -rf /")), qPrintable(tooltip));
    QVERIFY2(!tooltip.contains(QChar(0x1b)), qPrintable(tooltip));
    QVERIFY2(tooltip.contains(QString(59, u'x') + QStringLiteral("\u2026, d, e")), qPrintable(tooltip));
    QVERIFY2(!tooltip.contains(QStringLiteral(", f")), qPrintable(tooltip));
}

void tst_PanelText::shareReached_data()
{
    QTest::addColumn<qint64>("wasted");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint32>("limit");
    QTest::addColumn<bool>("reached");
    QTest::newRow("nothing counted") << qint64(0) << qint64(0) << 10 << false;
    QTest::newRow("below") << qint64(39) << qint64(100) << 40 << false;
    QTest::newRow("equal counts") << qint64(40) << qint64(100) << 40 << true;
    // In whole percent as the window shows it: 39.9 % is 39 %, below the limit.
    QTest::newRow("a part below") << qint64(399) << qint64(1000) << 40 << false;
    QTest::newRow("a part above") << qint64(401) << qint64(1000) << 40 << true;
    QTest::newRow("all of it") << qint64(1) << qint64(1) << 90 << true;
}

void tst_PanelText::shareReached()
{
    QFETCH(qint64, wasted);
    QFETCH(qint64, total);
    QFETCH(qint32, limit);
    QFETCH(bool, reached);
    QCOMPARE(ShareReached(wasted, total, limit), reached);
}

QTEST_GUILESS_MAIN(tst_PanelText)
#include "tst_paneltext.moc"
