// SPDX-License-Identifier: Unlicense
// The session's service on a private session bus, with no window: waits as leases that always end, caps and bad
// input, the switch, the properties and their change signal, one window per session. Runs under dbus-run-session.
#include "TestPaths.h"
#include "app/WaitService.h"
#include "core/LabelText.h"
#include "core/WaitingSession.h"
#include "support/TestFiles.h"
#include "support/UserFolders.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// A session with its history in a temporary folder, on a clock the test moves by hand; its timer is not started.
struct TSessionFixture
{
    TUserFolders Folders;
    qint64 Now = 1'000'000;
    TWaitingSession Session {[this] {
        return Now;
    }};

    void Tick(qint64 seconds = 1)
    {
        Now += seconds * 1000;
        Session.Tick();
    }
};

class tst_WaitService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void waitsCountOnceAndEnd();
    void aCallerThatLeavesEndsItsWaits();
    void aOneShotCallEndsAtOnce();
    void aWaitTiedToAProcessEndsWithIt();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void aCallerHoldsAtMost64();
    void processWaitsAreCappedTogether();
    void aStoppedProcessDoesNotWait();
    void aStoppedCallerDoesNotWait();
    void labelsAreCutAndCleaned();
    void onlyTheOpenerEndsAWait();
    void forgottenWaitsEndAfterTwelveHours();
    void toggleIsTheSwitch();
    void saveHistoryWritesWhatIsCounted();
    void propertiesSignalOncePerTick();
    void anIdleTotalIsToldByTheMinute();
    void aSecondStartLeavesOneWindow();

private:
    // A call from a connection of its own, as another program makes it; the reply is waited for while this process
    // serves the call.
    // A connection of its own, as another program has; it is named, and no object here holds on to it, so that
    // leaving the bus (disconnectFromBus) really closes it.
    QString newClient();
    QDBusMessage call(const QString& client, const QString& method, const QVariantList& arguments);
    QVariantMap properties(const QString& client);

    std::unique_ptr<TSessionFixture> F;
    std::unique_ptr<TWaitService> Service;
    QStringList Clients;
};

// Notes what PropertiesChanged says.
class TPropertiesListener : public QObject
{
    Q_OBJECT

public:
    QList<QVariantMap> Changes;

public slots:
    void changed(const QString& /*interface*/, const QVariantMap& values, const QStringList& /*invalidated*/)
    {
        Changes.append(values);
    }
};

namespace {

QString errorOf(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() + u' ' + reply.errorMessage() : QString();
}

} // namespace

void tst_WaitService::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QFAIL("No session bus: run this under dbus-run-session (package dbus-daemon), as the test command does");
}

void tst_WaitService::init()
{
    F = std::make_unique<TSessionFixture>();
    Service = std::make_unique<TWaitService>(F->Session, QDBusConnection::sessionBus());
    QVERIFY(Service->Register());
}

void tst_WaitService::cleanup()
{
    for (const QString& name : std::as_const(Clients))
        QDBusConnection::disconnectFromBus(name);
    Clients.clear();
    Service.reset();
    F.reset();
}

QString tst_WaitService::newClient()
{
    const QString name = QStringLiteral("client%1").arg(Clients.size());
    Clients << name;
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return name;
}

QDBusMessage tst_WaitService::call(const QString& client, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(TWaitService::ServiceName, TWaitService::ObjectPath,
                                                          TWaitService::InterfaceName, method);
    message.setArguments(arguments);
    return QDBusConnection(client).call(message, QDBus::BlockWithGui, 5000);
}

QVariantMap tst_WaitService::properties(const QString& client)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(TWaitService::ServiceName, TWaitService::ObjectPath,
                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << TWaitService::InterfaceName;
    const QDBusMessage reply = QDBusConnection(client).call(message, QDBus::BlockWithGui, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? qdbus_cast<QVariantMap>(reply.arguments().value(0))
                                                      : QVariantMap();
}

void tst_WaitService::waitsCountOnceAndEnd()
{
    // Two programs wait at once for four seconds: the window counts four, not eight, and is done when both end.
    const QString first = newClient();
    const QString second = newClient();
    const uint a
        = call(first, QStringLiteral("BeginWait"), {QStringLiteral("make"), QVariantMap()}).arguments()[0].toUInt();
    const uint b
        = call(second, QStringLiteral("BeginWait"), {QStringLiteral("tests"), QVariantMap()}).arguments()[0].toUInt();
    QVERIFY(a != 0 && b != 0 && a != b);
    QCOMPARE(properties(first).value(QStringLiteral("Labels")).toStringList(),
             QStringList({QStringLiteral("make"), QStringLiteral("tests")}));
    QVERIFY(F->Session.Waiting());
    F->Tick(4);
    QCOMPARE(errorOf(call(first, QStringLiteral("EndWait"), {a})), QString());
    QVERIFY(properties(first).value(QStringLiteral("Waiting")).toBool());
    QCOMPARE(errorOf(call(second, QStringLiteral("EndWait"), {b})), QString());
    const QVariantMap after = properties(first);
    QVERIFY(!after.value(QStringLiteral("Waiting")).toBool());
    QVERIFY(!F->Session.Waiting());
    F->Tick();
    QCOMPARE(F->Session.WastedSeconds(), 4);
    QCOMPARE(F->Session.TotalSeconds(), 5);
    const QVariantMap figures = properties(first);
    QCOMPARE(figures.value(QStringLiteral("WastedSeconds")).toUInt(), 4u);
    QCOMPARE(figures.value(QStringLiteral("TotalSeconds")).toUInt(), 5u);
    QCOMPARE(figures.value(QStringLiteral("Percent")).toUInt(), 80u);
    // Ending again, or a cookie never given, is harmless.
    QCOMPARE(errorOf(call(first, QStringLiteral("EndWait"), {a})), QString());
    QCOMPARE(errorOf(call(first, QStringLiteral("EndWait"), {4711u})), QString());
}

void tst_WaitService::aCallerThatLeavesEndsItsWaits()
{
    // A program killed while it waits never ends its waits; its connection going does.
    const QString client = newClient();
    call(client, QStringLiteral("BeginWait"), {QStringLiteral("one"), QVariantMap()});
    call(client, QStringLiteral("BeginWait"), {QStringLiteral("two"), QVariantMap()});
    QVERIFY(F->Session.Waiting());
    QDBusConnection::disconnectFromBus(client);
    QTRY_VERIFY_WITH_TIMEOUT(!F->Session.Waiting(), 1000);
    QCOMPARE(Service->Labels(), QStringList());
}

void tst_WaitService::aOneShotCallEndsAtOnce()
{
    // A caller that has left by the time its call is served (gdbus, dbus-send) is never reported as leaving: its wait
    // ends as soon as it is opened.
    const QString client = newClient();
    QDBusMessage message = QDBusMessage::createMethodCall(TWaitService::ServiceName, TWaitService::ObjectPath,
                                                          TWaitService::InterfaceName, QStringLiteral("BeginWait"));
    message << QStringLiteral("one shot") << QVariantMap();
    QVERIFY(QDBusConnection(client).send(message));
    QDBusConnection::disconnectFromBus(client);
    // The bus delivers that call before any of a connection made after it: the next caller gets the second cookie,
    // the first having gone to the call that left, whose wait is over.
    const QString next = newClient();
    const uint cookie
        = call(next, QStringLiteral("BeginWait"), {QStringLiteral("next"), QVariantMap()}).arguments()[0].toUInt();
    QCOMPARE(cookie, 2u);
    QCOMPARE(Service->Labels(), QStringList({QStringLiteral("next")}));
}

void tst_WaitService::aWaitTiedToAProcessEndsWithIt()
{
    // Tied to a process, a wait outlives the call that opened it and ends with the process.
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    const QString client = newClient();
    const QDBusMessage reply
        = call(client, QStringLiteral("BeginWait"),
               {QStringLiteral("sleeping"), QVariantMap {{QStringLiteral("pid"), sleeper.processId()}}});
    QCOMPARE(errorOf(reply), QString());
    QDBusConnection::disconnectFromBus(client);
    QTest::qWait(300);
    QVERIFY(F->Session.Waiting());
    sleeper.kill();
    QVERIFY(sleeper.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!F->Session.Waiting(), 1000);
}

void tst_WaitService::badInputChangesNothing_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("the first process") << "BeginWait"
                                       << QVariantList {QStringLiteral("x"), QVariantMap {{QStringLiteral("pid"), 1}}}
                                       << "InvalidArgs Process 1 cannot hold a wait";
    QTest::newRow("a pid below it") << "BeginWait"
                                    << QVariantList {QStringLiteral("x"), QVariantMap {{QStringLiteral("pid"), -7}}}
                                    << "InvalidArgs Process -7 cannot hold a wait";
    QTest::newRow("a process that is not there")
        << "BeginWait" << QVariantList {QStringLiteral("x"), QVariantMap {{QStringLiteral("pid"), 4'000'000}}}
        << "InvalidArgs";
    // Said in the bus's words, not the program's types.
    QTest::newRow("a pid as text") << "BeginWait"
                                   << QVariantList {QStringLiteral("x"),
                                                    QVariantMap {{QStringLiteral("pid"), QStringLiteral("12")}}}
                                   << "InvalidArgs The option 'pid' must be a process id, an integer (such as u or i), "
                                      "not a string (s)";
    QTest::newRow("a pid in a variant")
        << "BeginWait"
        << QVariantList {QStringLiteral("x"),
                         QVariantMap {{QStringLiteral("pid"), QVariant::fromValue(QDBusVariant(::getpid()))}}}
        << "InvalidArgs The option 'pid' must be a process id, an integer (such as u or i), not a variant (v)";
    // A thread of a process is not a process (its id names no process to wait for).
    qint64 thread = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task.toLongLong() != ::getpid())
            thread = task.toLongLong();
    }
    QTest::newRow("a thread")
        << "BeginWait" << QVariantList {QStringLiteral("x"), QVariantMap {{QStringLiteral("pid"), thread}}}
        << QStringLiteral("InvalidArgs %1 is a thread of process %2, not a process").arg(thread).arg(::getpid());
    QTest::newRow("an unknown option") << "BeginWait"
                                       << QVariantList {QStringLiteral("x"),
                                                        QVariantMap {{QStringLiteral("timeout"), 5}}}
                                       << "InvalidArgs Unknown option 'timeout'";
    QTest::newRow("a recorded wait longer than a day")
        << "RecordWait" << QVariantList {QVariant::fromValue(qulonglong(24LL * 3600 * 1000 + 1)), QStringLiteral("x")}
        << "InvalidArgs A recorded wait lasts at most 24 hours";
    QTest::newRow("wrong argument types") << "BeginWait" << QVariantList {42, QStringLiteral("x")} << "UnknownMethod";
}

void tst_WaitService::badInputChangesNothing()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, error);
    const QString client = newClient();
    F->Tick(10);
    const QString said = errorOf(call(client, method, arguments));
    QVERIFY2(said.contains(error) && !error.isEmpty(), qPrintable(said));
    QVERIFY2(!said.contains(QRegularExpression(QStringLiteral("\\bQ[A-Z][a-z]"))), qPrintable(said));
    QVERIFY(!F->Session.Waiting());
    QCOMPARE(Service->Labels(), QStringList());
    F->Tick();
    QCOMPARE(F->Session.WastedSeconds(), 0);
}

void tst_WaitService::aCallerHoldsAtMost64()
{
    // The cap the interface documents, not the constant the code happens to hold: 64 are taken, the 65th is refused
    // with the cap named, and what waits is exactly those 64.
    const QString client = newClient();
    QList<uint> cookies;
    QStringList labels;
    for (int i = 0; i < 64; ++i) {
        const QDBusMessage reply = call(client, QStringLiteral("BeginWait"), {QString::number(i), QVariantMap()});
        QCOMPARE(errorOf(reply), QString());
        cookies << reply.arguments()[0].toUInt();
        labels << QString::number(i);
    }
    QCOMPARE(errorOf(call(client, QStringLiteral("BeginWait"), {QStringLiteral("one more"), QVariantMap()})),
             QStringLiteral("org.example.Quobble.Error.TooManyWaits This caller already holds 64 open waits, the most "
                            "one may hold; end one first"));
    QCOMPARE(Service->Labels(), labels);
    // Another program is not held back by this one, and an ended wait makes room.
    const QString other = newClient();
    QCOMPARE(errorOf(call(other, QStringLiteral("BeginWait"), {QStringLiteral("other"), QVariantMap()})), QString());
    call(client, QStringLiteral("EndWait"), {cookies.first()});
    QCOMPARE(errorOf(call(client, QStringLiteral("BeginWait"), {QStringLiteral("again"), QVariantMap()})), QString());
}

// However many connections they come from: a wait tied to a process outlives the connection that opened it, so a
// cap per caller alone would be dodged by calling again from a new one.
void tst_WaitService::processWaitsAreCappedTogether()
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    const QVariantMap tied {{QStringLiteral("pid"), sleeper.processId()}};
    // Every descriptor, whatever it leads to.
    const auto descriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
            .size();
    };
    const qsizetype before = descriptors();
    QString client;
    for (int i = 0; i < 256; ++i) {
        if (i % 50 == 0) {
            if (!client.isEmpty())
                QDBusConnection::disconnectFromBus(client);
            client = newClient();
        }
        QCOMPARE(errorOf(call(client, QStringLiteral("BeginWait"), {QString::number(i), tied})), QString());
    }
    const QString more = newClient();
    QCOMPARE(errorOf(call(more, QStringLiteral("BeginWait"), {QStringLiteral("one more"), tied})),
             QStringLiteral("org.example.Quobble.Error.TooManyWaits The window already holds 256 waits tied to "
                            "processes, the most it holds; end one first, or tie the wait to your connection instead "
                            "of a process"));
    // Waits tied to their caller's connection are not held back by them.
    QCOMPARE(errorOf(call(more, QStringLiteral("BeginWait"), {QStringLiteral("connection"), QVariantMap()})),
             QString());
    // Two descriptors a wait: one tells when the process ends, one whether it is stopped.
    QVERIFY(descriptors() - before <= 2 * 256 + 8);
    QCOMPARE(Service->Labels().size(), 256 + 1);

    // All of them end at once with their process, and make room again.
    sleeper.kill();
    QVERIFY(sleeper.waitForFinished());
    QTRY_COMPARE(Service->Labels(), QStringList {QStringLiteral("connection")});
    QVERIFY(descriptors() - before <= 8);
    QCOMPARE(errorOf(call(more, QStringLiteral("BeginWait"),
                          {QStringLiteral("again"), QVariantMap {{QStringLiteral("pid"), ::getpid()}}})),
             QString());
}

namespace {

QChar stateOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QChar();
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || end + 2 >= line.size() ? QChar() : QChar(line.at(end + 2));
}

} // namespace

// Whoever stops the process a wait is tied to (SIGSTOP here; Ctrl+Z, a terminal, a debugger), the wait does not count
// from the tick that finds it stopped, and counts again once it runs.
void tst_WaitService::aStoppedProcessDoesNotWait()
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    const QString client = newClient();
    QCOMPARE(errorOf(call(client, QStringLiteral("BeginWait"),
                          {QStringLiteral("sleeping"), QVariantMap {{QStringLiteral("pid"), sleeper.processId()}}})),
             QString());
    F->Tick(2);
    QCOMPARE(F->Session.WastedSeconds(), 2);

    ::kill(static_cast<pid_t>(sleeper.processId()), SIGSTOP);
    QTRY_COMPARE(stateOf(sleeper.processId()), u'T');
    F->Tick(3);
    QCOMPARE(F->Session.WastedSeconds(), 2);
    QVERIFY(!F->Session.Waiting());
    QCOMPARE(Service->Labels(), QStringList());
    QVERIFY(!properties(client).value(QStringLiteral("Waiting")).toBool());

    ::kill(static_cast<pid_t>(sleeper.processId()), SIGCONT);
    QTRY_COMPARE(stateOf(sleeper.processId()), u'S');
    F->Tick(); // finds it running: counted from now
    F->Tick(2);
    QCOMPARE(F->Session.WastedSeconds(), 4);
    QCOMPARE(Service->Labels(), QStringList {QStringLiteral("sleeping")});
    sleeper.kill();
    QVERIFY(sleeper.waitForFinished());
}

// A wait tied to its caller depends on the caller's process, which the bus names: "kill -STOP %1" of a job run under
// quobble wait stops quobble wait before it can say anything, and its wait stops counting all the same.
void tst_WaitService::aStoppedCallerDoesNotWait()
{
    QProcess wait;
    wait.start(QStringLiteral(QUOBBLE_EXECUTABLE),
               {QStringLiteral("wait"), QStringLiteral("--"), QStringLiteral("sleep"), QStringLiteral("30")});
    QVERIFY(wait.waitForStarted());
    // The window is told the command's name, never its arguments.
    QTRY_COMPARE(Service->Labels(), QStringList {QStringLiteral("sleep")});
    F->Tick(2);
    const qint32 before = F->Session.WastedSeconds();
    QVERIFY(before >= 1);

    // quobble wait first, so that it cannot follow its command's stop.
    ::kill(static_cast<pid_t>(wait.processId()), SIGSTOP);
    QTRY_COMPARE(stateOf(wait.processId()), u'T');
    // The tick that finds the caller stopped holds its wait, once the bus has named the caller's process (it answers
    // the caller's first call in the meantime); from then on nothing is counted.
    const auto tickUntil = [this](const QStringList& labels) {
        F->Tick();
        return Service->Labels() == labels;
    };
    QTRY_VERIFY(tickUntil(QStringList()));
    const qint32 stopped = F->Session.WastedSeconds();
    QVERIFY(stopped >= before);
    F->Tick(3);
    QCOMPARE(F->Session.WastedSeconds(), stopped);

    ::kill(static_cast<pid_t>(wait.processId()), SIGCONT);
    QTRY_COMPARE(stateOf(wait.processId()), u'S');
    QTRY_VERIFY(tickUntil(QStringList {QStringLiteral("sleep")})); // counted from this tick on
    const qint32 running = F->Session.WastedSeconds();
    F->Tick(2);
    QCOMPARE(F->Session.WastedSeconds(), running + 2);
    wait.terminate();
    QVERIFY(wait.waitForFinished());
}

void tst_WaitService::labelsAreCutAndCleaned()
{
    const QString client = newClient();
    const QString label = QStringLiteral("make\tall\n\x1b[31mred\u202e") + QString(300, u'x');
    QCOMPARE(errorOf(call(client, QStringLiteral("BeginWait"), {label, QVariantMap()})), QString());
    const QString kept = Service->Labels().value(0);
    QCOMPARE(kept.size(), TWaitService::MaxLabelLength);
    QVERIFY2(kept.startsWith(QStringLiteral("make all  [31mred ")), qPrintable(kept));
    for (const QChar c : kept)
        QVERIFY(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
    // Line and paragraph separators are line breaks too; a pile of combining marks is cut to a few.
    QCOMPARE(TWaitService::CleanLabel(QStringLiteral("a\u2028b\u2029c")), QStringLiteral("a b c"));
    QCOMPARE(TWaitService::CleanLabel(QStringLiteral("x") + QString(300, QChar(0x0301)) + QStringLiteral("y\u0308")),
             QStringLiteral("x") + QString(MaxCombiningMarks, QChar(0x0301)) + QStringLiteral("y\u0308"));
    // A character outside the basic plane is kept whole or not at all.
    QCOMPARE(TWaitService::CleanLabel(QString(199, u'a') + QStringLiteral("\U0001F600")), QString(199, u'a'));
    QCOMPARE(TWaitService::CleanLabel(QString(198, u'a') + QStringLiteral("\U0001F600")),
             QString(198, u'a') + QStringLiteral("\U0001F600"));
}

void tst_WaitService::onlyTheOpenerEndsAWait()
{
    const QString opener = newClient();
    const QString other = newClient();
    const uint cookie
        = call(opener, QStringLiteral("BeginWait"), {QStringLiteral("mine"), QVariantMap()}).arguments()[0].toUInt();
    QCOMPARE(errorOf(call(other, QStringLiteral("EndWait"), {cookie})), QString());
    QVERIFY(F->Session.Waiting());
    call(opener, QStringLiteral("EndWait"), {cookie});
    QVERIFY(!F->Session.Waiting());
}

void tst_WaitService::forgottenWaitsEndAfterTwelveHours()
{
    const QString client = newClient();
    call(client, QStringLiteral("BeginWait"), {QStringLiteral("forgotten"), QVariantMap()});
    F->Tick(12 * 3600 - 1);
    QVERIFY(F->Session.Waiting());
    F->Tick();
    QVERIFY(!F->Session.Waiting());
    QCOMPARE(Service->Labels(), QStringList());
    QCOMPARE(F->Session.WastedSeconds(), 12 * 3600);
    // Ending it now is as harmless as any ended wait.
    QCOMPARE(errorOf(call(client, QStringLiteral("EndWait"), {1u})), QString());
}

void tst_WaitService::toggleIsTheSwitch()
{
    const QString client = newClient();
    QSignalSpy switched(&F->Session, &TWaitingSession::SwitchChanged);
    call(client, QStringLiteral("ToggleWaiting"), {});
    QVERIFY(F->Session.SwitchedOn());
    QCOMPARE(switched.size(), 1);
    QCOMPARE(Service->Labels(), QStringList({QStringLiteral("switch")}));
    QVERIFY(properties(client).value(QStringLiteral("SwitchedOn")).toBool());
    F->Tick(3);
    call(client, QStringLiteral("ToggleWaiting"), {});
    const QVariantMap off = properties(client);
    QVERIFY(!off.value(QStringLiteral("Waiting")).toBool());
    QVERIFY(!off.value(QStringLiteral("SwitchedOn")).toBool());
    F->Tick();
    QCOMPARE(F->Session.WastedSeconds(), 3);
    // The twelve-hour limit holds for the switch too, and says so.
    call(client, QStringLiteral("ToggleWaiting"), {});
    F->Tick(12 * 3600);
    QVERIFY(!F->Session.SwitchedOn());
    QCOMPARE(switched.size(), 4);
    QCOMPARE(switched.last().value(0).toBool(), false);
    QVERIFY(!F->Session.Waiting());
}

// A report asks the window to save first: what was counted is in the file when the call answers, and a caller gets
// one save a tick at most, however often it asks.
void tst_WaitService::saveHistoryWritesWhatIsCounted()
{
    const QString client = newClient();
    const QString file = F->Session.History().FileName();
    call(client, QStringLiteral("BeginWait"), {QStringLiteral("make"), QVariantMap()});
    F->Tick(5);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(errorOf(call(client, QStringLiteral("SaveHistory"), {})), QString());
    const QByteArray saved = readBytes(file);
    QVERIFY2(saved.contains(",5,5,0\n"), saved.constData());
    QVERIFY(readBytes(QFileInfo(file).dir().filePath(QStringLiteral("causes.csv"))).contains(",make,5\n"));

    // Asked again before the next tick: nothing new to save, nothing written.
    QVERIFY(QFile::remove(file));
    QCOMPARE(errorOf(call(client, QStringLiteral("SaveHistory"), {})), QString());
    QVERIFY(!QFile::exists(file));
    F->Tick();
    QCOMPARE(errorOf(call(client, QStringLiteral("SaveHistory"), {})), QString());
    QVERIFY2(readBytes(file).contains(",1,1,0\n"), readBytes(file).constData());
}

void tst_WaitService::propertiesSignalOncePerTick()
{
    // A panel follows the window through PropertiesChanged: one signal a tick at most, and a wait that begins
    // between ticks is told with the next one.
    const QString client = newClient();
    TPropertiesListener listener;
    QVERIFY(QDBusConnection(client).connect(
        TWaitService::ServiceName, TWaitService::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), &listener, SLOT(changed(QString, QVariantMap, QStringList))));
    F->Tick();
    QTRY_COMPARE(listener.Changes.size(), 1);
    QCOMPARE(listener.Changes[0].value(QStringLiteral("TotalSeconds")).toUInt(), 1u);
    QVERIFY(!listener.Changes[0].contains(QStringLiteral("Waiting")));

    call(client, QStringLiteral("BeginWait"), {QStringLiteral("build"), QVariantMap()});
    QTest::qWait(100);
    QCOMPARE(listener.Changes.size(), 1);
    F->Tick();
    QTRY_COMPARE(listener.Changes.size(), 2);
    QCOMPARE(listener.Changes[1].value(QStringLiteral("Waiting")).toBool(), true);
    QCOMPARE(listener.Changes[1].value(QStringLiteral("Labels")).toStringList(),
             QStringList({QStringLiteral("build")}));
    QCOMPARE(listener.Changes[1].value(QStringLiteral("TotalSeconds")).toUInt(), 2u);
    F->Tick();
    F->Tick();
    QTRY_COMPARE(listener.Changes.size(), 4);
    QTest::qWait(100);
    QCOMPARE(listener.Changes.size(), 4);
}

void tst_WaitService::anIdleTotalIsToldByTheMinute()
{
    // Idle, only the total changes: it is told each second of the first minute, then once a minute, and with any other
    // change as it stands then.
    const QString client = newClient();
    TPropertiesListener listener;
    QVERIFY(QDBusConnection(client).connect(
        TWaitService::ServiceName, TWaitService::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), &listener, SLOT(changed(QString, QVariantMap, QStringList))));
    const auto totalTold = [&listener](qsizetype change) {
        return listener.Changes.value(change).value(QStringLiteral("TotalSeconds")).toUInt();
    };
    F->Tick(58);
    F->Tick();
    QTRY_COMPARE(listener.Changes.size(), 2);
    QCOMPARE(totalTold(1), 59u);
    F->Tick();
    QTRY_COMPARE(listener.Changes.size(), 3);
    QCOMPARE(totalTold(2), 60u);
    for (int i = 0; i < 3; ++i)
        F->Tick();
    QTest::qWait(100);
    QCOMPARE(listener.Changes.size(), 3);

    F->Tick(56);
    QTest::qWait(100);
    QCOMPARE(listener.Changes.size(), 3);
    F->Tick();
    QTRY_COMPARE(listener.Changes.size(), 4);
    QCOMPARE(totalTold(3), 120u);

    call(client, QStringLiteral("ToggleWaiting"), {});
    F->Tick();
    QTRY_COMPARE(listener.Changes.size(), 5);
    QCOMPARE(listener.Changes[4].value(QStringLiteral("Waiting")).toBool(), true);
    QCOMPARE(totalTold(4), 121u);
    call(client, QStringLiteral("ToggleWaiting"), {});
    F->Tick();
    QTRY_COMPARE(listener.Changes.size(), 6);
    QCOMPARE(totalTold(5), 122u);
    QCOMPARE(properties(client).value(QStringLiteral("TotalSeconds")).toUInt(), 122u);
}

void tst_WaitService::aSecondStartLeavesOneWindow()
{
    // Another window of this session: started while the test's window has the name, it brings that one to the front
    // and ends at once with status 0, leaving the name where it was.
    Service.reset();
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(QUOBBLE_EXECUTABLE), {});
    QVERIFY(first.waitForStarted());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(TWaitService::ServiceName), 10000);
    const QString owner = bus->serviceOwner(TWaitService::ServiceName);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(QUOBBLE_EXECUTABLE), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(bus->serviceOwner(TWaitService::ServiceName).value(), owner);

    // It builds nothing of a window and reads no settings: a start that opened this settings file, a pipe nobody
    // writes to, would wait on it for ever.
    const QString settings = home.filePath(QStringLiteral("config/Quobble/QOB.INI"));
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    QFile::remove(settings);
    QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    QProcess third;
    third.setProcessEnvironment(environment);
    third.start(QStringLiteral(QUOBBLE_EXECUTABLE), {});
    const bool ended = third.waitForFinished(10000);
    if (!ended)
        third.kill();
    QVERIFY2(ended, "a second start waited on the settings file");
    QCOMPARE(third.exitCode(), 0);
    QVERIFY(QFile::remove(settings));

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_WaitService)
#include "tst_waitservice.moc"
