// The real executable: how it starts without a display and how it ends on a termination signal.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

class tst_Entry : public QObject
{
    Q_OBJECT

private slots:
    void withoutDisplaySaysSoInOneSentence();
    void signalClosesTheWindow_data();
    void signalClosesTheWindow();
};

static QProcessEnvironment cleanEnvironment(const QString& configHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return environment;
}

void tst_Entry::withoutDisplaySaysSoInOneSentence()
{
    QTemporaryDir config;
    QProcess quobble;
    quobble.setProcessEnvironment(cleanEnvironment(config.path()));
    quobble.start(QStringLiteral(QUOBBLE_EXECUTABLE), {});
    QVERIFY(quobble.waitForFinished(10000));
    QCOMPARE(quobble.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quobble.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(quobble.readAllStandardError()).trimmed();
    QVERIFY2(said.contains(QStringLiteral("needs a graphical display")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("xvfb-run")), qPrintable(said));
    QCOMPARE(said.count(QLatin1Char('\n')), 0);
}

void tst_Entry::signalClosesTheWindow_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// The signal closes the window the ordinary way: the process exits normally with status 0 and its close handler
// ran, which leaves the settings file behind.
void tst_Entry::signalClosesTheWindow()
{
    QFETCH(int, signalNumber);
    QTemporaryDir config;
    QProcess quobble;
    QProcessEnvironment environment = cleanEnvironment(config.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    quobble.setProcessEnvironment(environment);
    quobble.start(QStringLiteral(QUOBBLE_EXECUTABLE), {});
    QVERIFY(quobble.waitForStarted());
    // Give it time to install its handlers and enter the event loop; a signal before that would kill it.
    QTest::qWait(1500);
    QCOMPARE(quobble.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(quobble.processId()), signalNumber);
    QVERIFY(quobble.waitForFinished(10000));
    QCOMPARE(quobble.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quobble.exitCode(), 0);
    QVERIFY2(QFile::exists(config.path() + QStringLiteral("/Quobble/QOB.INI")), "the close handler saved the settings");
}

QTEST_GUILESS_MAIN(tst_Entry)
#include "tst_entry.moc"
