// SPDX-License-Identifier: Unlicense
// The real "quobble wait" without a window: the command's status and its own errors as a shell sees them, what the
// command is started with, and the signals: which pass on, which the command alone gets, a stop followed.
#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class tst_WaitCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void statusAsTheShellSeesIt_data();
    void statusAsTheShellSeesIt();
    void commandGetsWhatTheShellGave_data();
    void commandGetsWhatTheShellGave();
    void commandGetsItsBytes_data();
    void commandGetsItsBytes();
    void signalsToTheWait_data();
    void signalsToTheWait();
    void stopsAndGoesOnWithItsCommand();
    void noSessionBusIsSaid_data();
    void noSessionBusIsSaid();

private:
    QList<qint64> FLeftRunning; // commands a test left running on purpose, ended after it
    QProcess FXServer; // where libdbus could start a bus of its own, when Xvfb and dbus-launch are installed
    QString FDisplay;
};

namespace {

// No session bus and no display: quobble wait runs its command uncounted.
QProcessEnvironment withoutBus()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// sh runs script with "$0" the program and "$@" the arguments.
void startShell(QProcess& shell, const QString& script, const QStringList& arguments = {})
{
    shell.setProcessEnvironment(withoutBus());
    shell.start(QStringLiteral("sh"),
                QStringList {QStringLiteral("-c"), script, QStringLiteral(QUOBBLE_EXECUTABLE)} + arguments);
}

QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& word : file.readAll().simplified().split(' ')) {
            if (!word.isEmpty())
                children << word.toLongLong();
        }
    }
    return children;
}

QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bus daemons running for the X display: started by libdbus for a program that had no bus (dbus-launch passes
// its environment on to them).
QList<qint64> busesFor(const QString& display)
{
    QList<qint64> buses;
    const QByteArray variable = "DISPLAY=" + display.toLatin1();
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const qint64 pid = name.toLongLong();
        if (pid > 0 && procFile(pid, "comm").trimmed() == "dbus-daemon"
            && procFile(pid, "environ").split('\0').contains(variable))
            buses << pid;
    }
    return buses;
}

bool alive(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 && !procFile(pid, "stat").contains(") Z ");
}

// The process's state letter (R, S, T, Z) and process group, from /proc/PID/stat.
QChar stateOf(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? QChar() : QChar(stat.at(end + 2));
}

qint64 processGroupOf(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(2).toLongLong();
}

// A set of signals as /proc/PID/status shows it ("SigIgn:", "SigBlk:"...).
quint64 signalSet(qint64 pid, const QByteArray& field)
{
    for (const QByteArray& line : procFile(pid, "status").split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
    }
    return ~0ULL;
}

quint64 bit(int signalNumber)
{
    return 1ULL << (signalNumber - 1);
}

// The signal waits to be handled by the process (SigPnd: sent to it alone; ShdPnd: to the whole process).
bool pending(qint64 pid, int signalNumber)
{
    if (!alive(pid))
        return false;
    return ((signalSet(pid, "SigPnd:") | signalSet(pid, "ShdPnd:")) & bit(signalNumber)) != 0;
}

// The descriptors this process would pass on to a program it starts.
QStringList passedOnHere()
{
    QStringList descriptors;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System)) {
        const int flags = ::fcntl(name.toInt(), F_GETFD);
        if (name.toInt() > 2 && flags >= 0 && !(flags & FD_CLOEXEC))
            descriptors << name;
    }
    return descriptors;
}

QStringList descriptorsOf(qint64 pid)
{
    QStringList descriptors
        = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System);
    std::sort(descriptors.begin(), descriptors.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return descriptors;
}

// The command quobble wait started, once it runs the program named.
qint64 commandOf(qint64 wait, const QByteArray& name)
{
    for (const qint64 child : childrenOf(wait)) {
        if (procFile(child, "comm").trimmed() == name)
            return child;
    }
    return 0;
}

// The same, looked for without a pause between the looks, so that the test acts the moment the command has started.
qint64 commandOfAtOnce(qint64 wait, const QByteArray& name)
{
    QElapsedTimer looking;
    looking.start();
    qint64 command = 0;
    while ((command = commandOf(wait, name)) == 0 && looking.elapsed() < 10000) { }
    return command;
}

// Runs the program with exactly these arguments and environment, bytes that are not text included; its exit status,
// or -1.
int runBytes(const QList<QByteArray>& arguments, const QList<QByteArray>& environment)
{
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& variable : environment)
        envp.push_back(const_cast<char*>(variable.constData()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void tst_WaitCommand::initTestCase()
{
    // libdbus starts a bus of its own (dbus-launch --autolaunch) only where it can reach an X server.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
        return;
    FXServer.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!FXServer.waitForStarted())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(FXServer.canReadLine() || FXServer.state() != QProcess::Running, 10000);
    if (FXServer.canReadLine())
        FDisplay = u':' + QString::fromLatin1(FXServer.readLine().trimmed());
}

void tst_WaitCommand::cleanupTestCase()
{
    FXServer.kill();
    FXServer.waitForFinished();
}

void tst_WaitCommand::cleanup()
{
    for (const qint64 pid : std::as_const(FLeftRunning))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    FLeftRunning.clear();
}

void tst_WaitCommand::statusAsTheShellSeesIt_data()
{
    QTest::addColumn<QString>("command"); // a shell command line after "quobble wait --quiet --"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // quobble wait's own line on standard error, or what the shell says

    QTest::newRow("success") << "true" << 0 << "";
    QTest::newRow("failure") << "sh -c 'exit 7'" << 7 << "";
    QTest::newRow("highest status") << "sh -c 'exit 255'" << 255 << "";
    QTest::newRow("not found") << "no-such-command-here" << 127
                               << "quobble wait: no-such-command-here: command not found";
    QTest::newRow("no such file") << "./no/such/file" << 127
                                  << "quobble wait: ./no/such/file: No such file or directory";
    QTest::newRow("not executable") << "./plain-file" << 126 << "quobble wait: ./plain-file: Permission denied";
    QTest::newRow("a folder") << "/" << 126 << "quobble wait: /: Permission denied";
    QTest::newRow("killed by a signal") << "sh -c 'kill -TERM $$'" << 128 + SIGTERM << "Terminated";
    QTest::newRow("interrupted") << "sh -c 'kill -INT $$'" << 128 + SIGINT << "";
    // The command may leave a core dump; quobble wait, ended by the same signal, leaves none of its own.
    QTest::newRow("crashed") << "sh -c 'kill -SEGV $$'" << 128 + SIGSEGV << "Segmentation fault";
}

void tst_WaitCommand::statusAsTheShellSeesIt()
{
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir folder;
    QFile plain(folder.filePath(QStringLiteral("plain-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("echo should not run\n") > 0);
    plain.close();

    // bash, as a user's shell reports a process ended by a signal, with "(core dumped)" when it left a core.
    QProcess shell;
    shell.setWorkingDirectory(folder.path());
    shell.setProcessEnvironment(withoutBus());
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("ulimit -c unlimited 2>/dev/null; \"$0\" wait --quiet -- %1; "
                                "echo \"status=$?\"")
                     .arg(command),
                 QStringLiteral(QUOBBLE_EXECUTABLE)});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(QString::fromLocal8Bit(shell.readAllStandardOutput()), QStringLiteral("status=%1\n").arg(status));
    const QString errors = QString::fromLocal8Bit(shell.readAllStandardError());
    if (said.isEmpty())
        QCOMPARE(errors, QString());
    else if (said.startsWith(u"quobble"))
        QCOMPARE(errors, said + u'\n');
    else
        QVERIFY2(errors.contains(said) && !errors.contains(QStringLiteral("core dumped")), qPrintable(errors));
}

void tst_WaitCommand::commandGetsWhatTheShellGave_data()
{
    QTest::addColumn<QString>("prelude"); // what the shell does before it runs quobble wait
    QTest::addColumn<QStringList>("descriptors");
    QTest::addColumn<quint64>("ignored");

    const QStringList standard {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    QTest::newRow("as started") << "" << standard << quint64(0);
    QTest::newRow("a descriptor the shell opened")
        << "exec 5</dev/null 7>&2" << standard + QStringList {QStringLiteral("5"), QStringLiteral("7")} << quint64(0);
    QTest::newRow("hang-up ignored, as nohup does") << "trap '' HUP" << standard << bit(SIGHUP);
    QTest::newRow("interrupt ignored, as for a script's background job")
        << "trap '' INT QUIT" << standard << (bit(SIGINT) | bit(SIGQUIT));
}

// The command runs as if the shell had started it: in the same process group, with the descriptors the shell gave
// quobble wait and none of the program's own (its bus connection, its signal pipe), and the signal handling quobble
// wait was started with, not the one it uses itself.
void tst_WaitCommand::commandGetsWhatTheShellGave()
{
    QFETCH(QString, prelude);
    QFETCH(QStringList, descriptors);
    QFETCH(quint64, ignored);
    const quint64 ignoredHere = signalSet(::getpid(), "SigIgn:");
    descriptors += passedOnHere();
    std::sort(descriptors.begin(), descriptors.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });

    QProcess shell;
    startShell(shell, prelude + QStringLiteral("\nexec \"$0\" wait --quiet -- sleep 30"));
    QVERIFY(shell.waitForStarted());
    const qint64 wait = shell.processId();
    qint64 command = 0;
    QTRY_VERIFY((command = commandOf(wait, "sleep")) != 0);

    QCOMPARE(descriptorsOf(command), descriptors);
    QCOMPARE(signalSet(command, "SigIgn:"), ignoredHere | ignored);
    QCOMPARE(signalSet(command, "SigBlk:"), quint64(0));
    QCOMPARE(processGroupOf(command), processGroupOf(wait));
    // quobble wait itself leaves the terminal's keys to the command.
    const quint64 leftToTheCommand = bit(SIGINT) | bit(SIGQUIT) | bit(SIGTSTP);
    QCOMPARE(signalSet(wait, "SigIgn:") & leftToTheCommand, leftToTheCommand);

    ::kill(static_cast<pid_t>(wait), SIGTERM);
    QVERIFY(shell.waitForFinished(5000));
    QVERIFY(!alive(command));
}

void tst_WaitCommand::commandGetsItsBytes_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("value"); // of a variable of the environment

    QByteArray large;
    while (large.size() < 100 * 1024)
        large += "caf\xE9 \xFF\xFE\xE2\x82 ";
    QTest::newRow("a Latin-1 file name") << QByteArray("caf\xE9.txt") << QByteArray("x");
    QTest::newRow("FF FE") << QByteArray("\xFF\xFE") << QByteArray("x");
    QTest::newRow("a cut UTF-8 sequence") << QByteArray("price \xE2\x82") << QByteArray("x");
    QTest::newRow("an empty argument") << QByteArray() << QByteArray("x");
    QTest::newRow("a new line") << QByteArray("two\nlines\n") << QByteArray("x");
    QTest::newRow("100 KiB") << large << QByteArray("x");
    QTest::newRow("an environment value that is not text") << QByteArray("plain") << QByteArray("caf\xE9 \xFF\xE2\x82");
}

// As env, nice and timeout do, quobble wait hands its command the bytes of its arguments and of the environment as
// they came: a name that is not valid text still names the file it named.
void tst_WaitCommand::commandGetsItsBytes()
{
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, value);
    QTemporaryDir folder;
    const QByteArray received = QFile::encodeName(folder.filePath(QStringLiteral("received")));

    QList<QByteArray> environment;
    for (char** variable = environ; *variable; ++variable) {
        const QByteArray entry(*variable);
        if (!entry.startsWith("DBUS_SESSION_BUS_ADDRESS=") && !entry.startsWith("DISPLAY=")
            && !entry.startsWith("WAYLAND_DISPLAY="))
            environment << entry;
    }
    environment << "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"
                << "QUOBBLE_TEST_VALUE=" + value;
    // The command writes each argument it got, and its environment, with a NUL after each.
    const QByteArray dump = "for a; do printf '%s\\0' \"$a\"; done >\"$0.arguments\"; env -0 >\"$0.environment\"";
    QCOMPARE(
        runBytes({QUOBBLE_EXECUTABLE, "wait", "--quiet", "--", "sh", "-c", dump, received, "first", argument, "last"},
                 environment),
        0);
    QFile arguments(QFile::decodeName(received + ".arguments"));
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(arguments.readAll(), QByteArray("first") + '\0' + argument + '\0' + "last" + '\0');
    QFile variables(QFile::decodeName(received + ".environment"));
    QVERIFY(variables.open(QIODevice::ReadOnly));
    QVERIFY(variables.readAll().split('\0').contains("QUOBBLE_TEST_VALUE=" + value));
}

void tst_WaitCommand::signalsToTheWait_data()
{
    QTest::addColumn<int>("signalNumber"); // sent to quobble wait alone
    QTest::addColumn<bool>("commandEnds");
    QTest::addColumn<int>("status"); // quobble wait's, as the shell sees it, once it ends

    // Passed on: the command ends of it, and quobble wait with it.
    QTest::newRow("SIGTERM") << int(SIGTERM) << true << 128 + SIGTERM;
    QTest::newRow("SIGHUP") << int(SIGHUP) << true << 128 + SIGHUP;
    // The terminal sends these to the command too; quobble wait alone does nothing with them.
    QTest::newRow("SIGINT") << int(SIGINT) << false << 128 + SIGTERM;
    QTest::newRow("SIGQUIT") << int(SIGQUIT) << false << 128 + SIGTERM;
    QTest::newRow("SIGTSTP") << int(SIGTSTP) << false << 128 + SIGTERM;
    // The terminal's stops of a background job: the command's stop is followed, never taken before the wait ends.
    QTest::newRow("SIGTTIN") << int(SIGTTIN) << false << 128 + SIGTERM;
    QTest::newRow("SIGTTOU") << int(SIGTTOU) << false << 128 + SIGTERM;
    // Killed, it ends at once and never kills the command.
    QTest::newRow("SIGKILL") << int(SIGKILL) << false << 128 + SIGKILL;
}

void tst_WaitCommand::signalsToTheWait()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, commandEnds);
    QFETCH(int, status);

    QProcess shell;
    startShell(shell, QStringLiteral("\"$0\" wait --quiet -- sleep 30; echo \"status=$?\""));
    QVERIFY(shell.waitForStarted());
    qint64 wait = 0;
    qint64 command = 0;
    QTRY_VERIFY(!childrenOf(shell.processId()).isEmpty());
    wait = childrenOf(shell.processId()).first();
    // The signal comes the moment the command runs, as a Ctrl+C may.
    QVERIFY((command = commandOfAtOnce(wait, "sleep")) != 0);
    FLeftRunning << command;

    ::kill(static_cast<pid_t>(wait), signalNumber);
    if (commandEnds) {
        QTRY_VERIFY(!alive(command));
    } else {
        // Once the signal is no longer waiting to be handled, it has done what it does.
        if (signalNumber != SIGKILL)
            QTRY_VERIFY(!pending(wait, signalNumber));
        QVERIFY(alive(command));
        if (signalNumber != SIGKILL) {
            QVERIFY(alive(wait));
            QCOMPARE(stateOf(wait), u'S');
            ::kill(static_cast<pid_t>(wait), SIGTERM);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(shell.state(), QProcess::NotRunning, 5000);
    QCOMPARE(QString::fromLocal8Bit(shell.readAllStandardOutput()), QStringLiteral("status=%1\n").arg(status));
}

// A command stopped by anything (SIGSTOP here, Ctrl+Z in a terminal) stops quobble wait too, so the shell sees the
// job stopped; continued, both go on.
void tst_WaitCommand::stopsAndGoesOnWithItsCommand()
{
    QProcess shell;
    startShell(shell, QStringLiteral("exec \"$0\" wait --quiet -- sleep 30"));
    QVERIFY(shell.waitForStarted());
    const qint64 wait = shell.processId();
    qint64 command = 0;
    QTRY_VERIFY((command = commandOf(wait, "sleep")) != 0);
    FLeftRunning << command;

    ::kill(static_cast<pid_t>(command), SIGSTOP);
    QTRY_COMPARE(stateOf(wait), u'T');
    QCOMPARE(stateOf(command), u'T');
    // As a shell's fg continues the job (this process group is the test's own, so each is continued by itself).
    ::kill(static_cast<pid_t>(command), SIGCONT);
    ::kill(static_cast<pid_t>(wait), SIGCONT);
    QTRY_COMPARE(stateOf(wait), u'S');
    QTRY_COMPARE(stateOf(command), u'S');
    ::kill(static_cast<pid_t>(command), SIGTERM);
    QVERIFY(shell.waitForFinished(5000));
    QCOMPARE(shell.exitStatus(), QProcess::CrashExit);
}

void tst_WaitCommand::noSessionBusIsSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said"); // how the first line on standard error starts

    const QString none = QStringLiteral("there is no session bus");
    QTest::newRow("status") << QStringList {"status"} << "quobble status: " + none;
    QTest::newRow("toggle") << QStringList {"toggle"} << "quobble toggle: " + none;
    QTest::newRow("a recorded wait") << QStringList {"wait", "--record", "30000", "--label", "make"}
                                     << "quobble wait: " + none;
    // The command runs all the same.
    QTest::newRow("a command") << QStringList {"wait", "--", "sh", "-c", "echo ran"} << "quobble wait: " + none;
}

// Without a session bus (no DBUS_SESSION_BUS_ADDRESS, none in XDG_RUNTIME_DIR) the commands say so and how to get
// one, and never start a bus of their own: libdbus would, where DISPLAY is set, and the commands would then look
// for the window on a bus nothing else uses.
void tst_WaitCommand::noSessionBusIsSaid()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("DISPLAY"), FDisplay.isEmpty() ? QStringLiteral(":4711") : FDisplay);
    QProcess command;
    command.setProcessEnvironment(environment);
    command.start(QStringLiteral(QUOBBLE_EXECUTABLE), arguments);
    QVERIFY(command.waitForFinished(20000));
    const QString errors = QString::fromLocal8Bit(command.readAllStandardError());
    QVERIFY2(errors.startsWith(said) && errors.contains(QStringLiteral("dbus-run-session")), qPrintable(errors));
    QCOMPARE(errors.count(u'\n'), 1);
    if (arguments.contains(QStringLiteral("echo ran")))
        QCOMPARE(command.readAllStandardOutput(), QByteArray("ran\n"));
    if (FDisplay.isEmpty())
        QFAIL("Whether a bus is started is not seen here: it needs Xvfb and dbus-launch (packages xvfb dbus-x11), as "
              "the test command installs them");
    const QList<qint64> started = busesFor(FDisplay);
    for (const qint64 bus : started)
        ::kill(static_cast<pid_t>(bus), SIGTERM);
    QCOMPARE(started, QList<qint64>());
}

QTEST_GUILESS_MAIN(tst_WaitCommand)
#include "tst_waitcommand.moc"
