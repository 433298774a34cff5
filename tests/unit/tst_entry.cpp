// SPDX-License-Identifier: Unlicense
// The real executable: how it starts without a reachable display and how it ends on a termination signal.
#include "TestPaths.h"
#include "support/ReadOnlyMount.h"
#include "support/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>

class tst_Entry : public QObject
{
    Q_OBJECT

private slots:
    void withoutDisplaySaysSoInOneSentence_data();
    void withoutDisplaySaysSoInOneSentence();
    void signalClosesTheWindow_data();
    void signalClosesTheWindow();
    void signalWithUnwritableSettingsEnds_data();
    void signalWithUnwritableSettingsEnds();
    void readOnlyFileSystemIsNamed();
    void twoCopiesShareALargeHistory();
};

namespace {

// This process's environment without a display; the user's folders are those of the TUserFolders in place.
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return environment;
}

// True once the process catches SIGTERM: its handlers are in place, so a signal now closes the window.
bool catchesTermination(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

void startOffscreen(QProcess& quobble)
{
    QProcessEnvironment environment = cleanEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    quobble.setProcessEnvironment(environment);
    quobble.start(QStringLiteral(QUOBBLE_EXECUTABLE), {});
}

} // namespace

void tst_Entry::withoutDisplaySaysSoInOneSentence_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE
    QTest::addColumn<QStringList>("said");
    QTest::newRow("no display at all") << QStringList() << QStringList {"needs a graphical display"};
    QTest::newRow("X11 display with no server") << QStringList {"DISPLAY=:86"} << QStringList {"DISPLAY=:86"};
    QTest::newRow("X11 display that means nothing") << QStringList {"DISPLAY=::::"} << QStringList {"DISPLAY=::::"};
    QTest::newRow("Wayland display with no compositor")
        << QStringList {"WAYLAND_DISPLAY=nowhere", "XDG_RUNTIME_DIR=/tmp"} << QStringList {"WAYLAND_DISPLAY=nowhere"};
    QTest::newRow("neither answers") << QStringList {"DISPLAY=:86", "WAYLAND_DISPLAY=wayland-86"}
                                     << QStringList {"DISPLAY=:86", "WAYLAND_DISPLAY=wayland-86"};
    QTest::newRow("X11 chosen, no server")
        << QStringList {"QT_QPA_PLATFORM=xcb", "DISPLAY=:86"} << QStringList {"DISPLAY=:86"};
}

void tst_Entry::withoutDisplaySaysSoInOneSentence()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, said);
    const TUserFolders folders;
    QProcessEnvironment settings = cleanEnvironment();
    for (const QString& pair : environment)
        settings.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    QProcess quobble;
    quobble.setProcessEnvironment(settings);
    quobble.start(QStringLiteral(QUOBBLE_EXECUTABLE), {});
    QVERIFY(quobble.waitForFinished(10000));
    QCOMPARE(quobble.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quobble.exitCode(), 1);
    const QString output = QString::fromLocal8Bit(quobble.readAllStandardError() + quobble.readAllStandardOutput());
    const QString sentence = output.trimmed();
    for (const QString& part : said)
        QVERIFY2(sentence.contains(part), qPrintable(sentence));
    QVERIFY2(sentence.contains(QStringLiteral("xvfb-run")), qPrintable(sentence));
    QCOMPARE(sentence.count(QLatin1Char('\n')), 0);
    QVERIFY(sentence.endsWith(u'.'));
    QVERIFY2(QDir(folders.Path()).isEmpty(), "nothing was written");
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
    const TUserFolders folders;
    QProcess quobble;
    startOffscreen(quobble);
    QVERIFY(quobble.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(quobble.processId()), 10000);
    ::kill(static_cast<pid_t>(quobble.processId()), signalNumber);
    QVERIFY(quobble.waitForFinished(10000));
    QCOMPARE(quobble.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quobble.exitCode(), 0);
    QVERIFY2(QFile::exists(folders.IniPath()), "the close handler saved the settings");
}

void tst_Entry::signalWithUnwritableSettingsEnds_data()
{
    signalClosesTheWindow_data();
}

// A logout must not wait on a message box nobody can see: the failed save is said on standard error once, and the
// program ends with a status that says it failed.
void tst_Entry::signalWithUnwritableSettingsEnds()
{
    QFETCH(int, signalNumber);
    const TUserFolders folders;
    // A plain file where the settings folder belongs: no permission bits involved, so it fails as root too.
    QFile blocker(QFileInfo(folders.IniPath()).path());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess quobble;
    startOffscreen(quobble);
    QVERIFY(quobble.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(quobble.processId()), 10000);
    ::kill(static_cast<pid_t>(quobble.processId()), signalNumber);
    QVERIFY2(quobble.waitForFinished(10000), "the program hangs after a failed save");
    QCOMPARE(quobble.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quobble.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(quobble.readAllStandardError());
    const QString expected = QStringLiteral("Unable to write to %1: Not a directory\n").arg(folders.IniPath());
    QVERIFY2(said.endsWith(expected), qPrintable(said));
    QCOMPARE(said.count(QStringLiteral("Unable to write")), 1);
}

// The settings on a file system mounted read-only: the close says so, not that a permission is missing.
void tst_Entry::readOnlyFileSystemIsNamed()
{
    if (!ReadOnlyMountPossible())
        QSKIP("this system mounts nothing without privileges (unshare --user --mount fails)");
    QTemporaryDir staged;
    QTemporaryDir mountPoint;
    QVERIFY(staged.isValid() && mountPoint.isValid());
    QVERIFY(QDir(staged.path()).mkpath(QStringLiteral("Quobble")));
    QFile settings(staged.filePath(QStringLiteral("Quobble/QOB.INI")));
    QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write("[Settings]\nLimit=30\n") > 0);
    settings.close();
    const QString ini = mountPoint.filePath(QStringLiteral("Quobble/QOB.INI"));

    const TUserFolders folders;
    QProcessEnvironment environment = cleanEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), mountPoint.path());
    QProcess quobble;
    quobble.setProcessEnvironment(environment);
    quobble.start(QStringLiteral("unshare"),
                  ReadOnlyMountCommand(mountPoint.path(), staged.path(), {QStringLiteral(QUOBBLE_EXECUTABLE)}));
    QVERIFY(quobble.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(quobble.processId()), 10000);
    ::kill(static_cast<pid_t>(quobble.processId()), SIGTERM);
    QVERIFY2(quobble.waitForFinished(10000), "the program hangs after a failed save");
    const QString said = QString::fromLocal8Bit(quobble.readAllStandardError());
    QCOMPARE(quobble.exitStatus(), QProcess::NormalExit);
    QVERIFY2(quobble.exitCode() == 1, qPrintable(said));
    const QString expected
        = QStringLiteral("Unable to write to %1: Read-only file system (its lock file %1.lock cannot be made)\n")
              .arg(ini);
    QVERIFY2(said.endsWith(expected), qPrintable(said));
}

// Two copies of the program on one large history (a hundred thousand days), ended at once as a logout ends them: both
// end with status 0 (a wait on the other's lock was the better part of a minute), neither takes the other's busy lock
// for a failure, and the file holds both runs' seconds.
void tst_Entry::twoCopiesShareALargeHistory()
{
    const TUserFolders folders;
    QVERIFY(QDir().mkpath(QFileInfo(folders.HistoryPath()).path()));
    const QDate today = QDate::currentDate();
    QByteArray history = "date,wasted_seconds,total_seconds,clicks\n";
    for (QDate date = today.addDays(-100'000); date < today; date = date.addDays(1))
        history += date.toString(Qt::ISODate).toLatin1() + ",1200,28800,17\n";
    {
        QFile file(folders.HistoryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(history), history.size());
    }

    std::array<QProcess, 2> copies;
    for (QProcess& quobble : copies) {
        // No session bus: each copy has its window, as on a desktop where two sessions share the home folder.
        QProcessEnvironment environment = cleanEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        quobble.setProcessEnvironment(environment);
        quobble.start(QStringLiteral(QUOBBLE_EXECUTABLE), {});
        QVERIFY(quobble.waitForStarted());
    }
    for (QProcess& quobble : copies)
        QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(quobble.processId()), 10000);
    // Each counts a few seconds of today.
    QTest::qWait(4000);
    for (QProcess& quobble : copies)
        ::kill(static_cast<pid_t>(quobble.processId()), SIGTERM);
    for (QProcess& quobble : copies) {
        QVERIFY(quobble.waitForFinished(10000));
        QCOMPARE(quobble.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quobble.exitCode(), 0);
        const QByteArray said = quobble.readAllStandardError();
        QVERIFY2(!said.contains("Unable to write"), said.constData());
    }

    QFile file(folders.HistoryPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.startsWith(history));
    const QList<QByteArray> todays = written.mid(history.size()).trimmed().split(',');
    QCOMPARE(todays.size(), 4);
    QCOMPARE(todays[0], today.toString(Qt::ISODate).toLatin1());
    // Two seconds or more from each.
    QVERIFY2(todays[2].toLongLong() >= 4, written.mid(history.size()).constData());
}

QTEST_GUILESS_MAIN(tst_Entry)
#include "tst_entry.moc"
