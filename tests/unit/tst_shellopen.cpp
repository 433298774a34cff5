// SPDX-License-Identifier: Unlicense
// Opening an address through the desktop: what arrives, the shell-style result, and an opener program's answers.
#include "platform/ShellOpen.h"
#include "support/FakeOpener.h"
#include "support/UrlCatcher.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

// Checks ShellOpen on two paths: a TUrlCatcher that records what reaches the desktop's services,
// and a TFakeOpener that runs a small script as the opener program. Each test starts with a new
// catcher; those that make a TFakeOpener get their answers from its script instead. Answers come
// through a callback, so most tests go through answerTo, which runs the event loop until one
// arrives. TErrorCapture has to be in place before ShellOpen is called, because a started program
// inherits standard error as it is then.
class tst_ShellOpen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addressArrivesWithItsMeaning_data();
    void addressArrivesWithItsMeaning();
    void refusedAddressFails();
    void unusableAddressIsNotOpened_data();
    void unusableAddressIsNotOpened();
    void openerGetsTheAddressAsOneArgument();
    void openerThatFailsSaysWhy_data();
    void openerThatFailsSaysWhy();
    void openerStillRunningHasStarted();
    void missingOpenerSaysWhatToInstall();

private:
    std::unique_ptr<TUrlCatcher> FCatcher;
};

namespace {

// ShellOpen's answer, waited for as long as a slow machine may need; empty if none came.
std::optional<int> answerTo(const QString& address)
{
    // Declared before context, so it is destroyed after it: the callback writes here by reference.
    // Being optional, it tells an answer of 0 from no answer.
    std::optional<int> result;
    QObject context;
    ShellOpen(address, &context, [&result](int answer) { result = answer; });
    // Turns the event loop while waiting and returns as soon as the answer is there, so the 10
    // seconds are spent only on failure.
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
        return std::nullopt;
    return result;
}

// Everything written to this process's standard error while it lives.
class TErrorCapture
{
public:
    TErrorCapture()
    {
        // On failure QVERIFY returns from the constructor only; FSaved stays -1 and restore() then
        // leaves standard error alone.
        QVERIFY(FFile.open());
        // Text buffered before the capture goes to the real standard error, not into the file.
        std::fflush(stderr);
        // dup2 closes what descriptor 2 referred to, so a second descriptor has to keep the real
        // standard error open.
        FSaved = ::dup(STDERR_FILENO);
        ::dup2(FFile.handle(), STDERR_FILENO);
    }
    ~TErrorCapture() { restore(); }
    TErrorCapture(const TErrorCapture&) = delete;
    TErrorCapture& operator=(const TErrorCapture&) = delete;

    QByteArray Text()
    {
        // Ends the capture for good, so that a check failing afterwards can report to the real
        // standard error.
        restore();
        // Descriptor 2 shared this file's offset, which the writing moved to the end.
        FFile.seek(0);
        return FFile.readAll();
    }

private:
    void restore()
    {
        // Nothing is redirected: the file never opened, or Text() has already restored before the
        // destructor runs.
        if (FSaved < 0)
            return;
        // Must come before dup2, while descriptor 2 is still the file, or the last buffered text
        // would escape the capture.
        std::fflush(stderr);
        ::dup2(FSaved, STDERR_FILENO);
        ::close(FSaved);
        FSaved = -1;
    }

    QTemporaryFile FFile;
    int FSaved = -1;
};

} // namespace

void tst_ShellOpen::init()
{
    // Runs before every data row too, so Opened holds the addresses of one row only.
    FCatcher = std::make_unique<TUrlCatcher>();
}

void tst_ShellOpen::cleanup()
{
    FCatcher.reset();
}

void tst_ShellOpen::addressArrivesWithItsMeaning_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("mail with subject") << "mailto:someone@example.org?subject=About Quobble"
                                       << "mailto"
                                       << "someone@example.org"
                                       << "subject=About%20Quobble"
                                       << QByteArray("mailto:someone@example.org?subject=About%20Quobble");
    QTest::newRow("mail with two fields")
        << "mailto:a@example.org?subject=Hi&body=Two words"
        << "mailto"
        << "a@example.org"
        << "subject=Hi&body=Two%20words" << QByteArray("mailto:a@example.org?subject=Hi&body=Two%20words");
    QTest::newRow("web page") << "http://www.example.org/quobble/index.html"
                              << "http"
                              << "/quobble/index.html"
                              << "" << QByteArray("http://www.example.org/quobble/index.html");
    // path() decodes, so "/a%20b" reads "/a b". In the query %26 has to stay: decoded, it would be
    // an "&" that splits the value "x&y" into two fields.
    QTest::newRow("already encoded stays") << "http://www.example.org/a%20b?q=x%26y"
                                           << "http"
                                           << "/a b"
                                           << "q=x%26y" << QByteArray("http://www.example.org/a%20b?q=x%26y");
    QTest::newRow("news") << "news:comp.lang.c++"
                          << "news"
                          << "comp.lang.c++"
                          << "" << QByteArray("news:comp.lang.c++");
}

void tst_ShellOpen::addressArrivesWithItsMeaning()
{
    QFETCH(QString, address);
    QFETCH(QString, scheme);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, encoded);

    std::optional<int> result;
    ShellOpen(address, nullptr, [&result](int answer) { result = answer; });
    // Above 32 means opened, 32 or less a failure. No event loop runs between the call and this
    // check, so a later answer would fail here.
    QVERIFY(result && *result > 32); // through the desktop's services the answer comes at once
    QCOMPARE(FCatcher->Opened.size(), 1);
    const QUrl& url = FCatcher->Opened.first();
    QCOMPARE(url.scheme(), scheme);
    QCOMPARE(url.path(), path);
    QCOMPARE(url.query(QUrl::FullyEncoded), query);
    QCOMPARE(url.toEncoded(), encoded);
}

// A desktop that cannot open the address.
void tst_ShellOpen::refusedAddressFails()
{
    FCatcher->Refuse(QStringLiteral("http"));
    // Has to be set before the call; the test also fails if this warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("noSuchSlot"));
    const std::optional<int> result = answerTo(QStringLiteral("http://www.example.org/"));
    QVERIFY(result);
    QVERIFY2(*result <= 32, qPrintable(QString::number(*result)));
    QCOMPARE(*result, ShellOpenNoAssociation);
    QVERIFY(FCatcher->Opened.isEmpty());
}

void tst_ShellOpen::unusableAddressIsNotOpened_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("broken host") << "http://[example.org";
}

void tst_ShellOpen::unusableAddressIsNotOpened()
{
    QFETCH(QString, address);
    QCOMPARE(answerTo(address), std::optional<int>(ShellOpenNotFound));
    QVERIFY(FCatcher->Opened.isEmpty());

    // Nor is it handed to an opener program.
    TFakeOpener opener("exit 0");
    // The script would end with 0, so an address that got through would be answered with success.
    QCOMPARE(answerTo(address), std::optional<int>(ShellOpenNotFound));
    QVERIFY(!opener.Ran());
}

// The opener gets the address as one argument, as the desktop encodes it, and nothing in it is read by a shell.
void tst_ShellOpen::openerGetsTheAddressAsOneArgument()
{
    QTemporaryDir scratch;
    const QString marker = scratch.filePath(QStringLiteral("ran"));
    TFakeOpener opener("exit 0");
    // arg() fills in every %1. A shell reading the address would create the marker through any of
    // three forms: after ";", in $( ) or in backticks.
    const QString address
        = QStringLiteral("mailto:a@example.org?subject=Hi there; touch %1 & $(touch %1) `touch %1`&body=\"x\"")
              .arg(marker);
    QCOMPARE(answerTo(address), std::optional<int>(ShellOpenSucceeded));
    const QStringList arguments = opener.Arguments();
    QCOMPARE(arguments.size(), 1);
    QCOMPARE(arguments.first(), QString::fromLatin1(QUrl(address, QUrl::TolerantMode).toEncoded()));
    // Decoded again, the query is the original text: encoding lost nothing.
    QCOMPARE(QUrl(arguments.first()).query(QUrl::FullyDecoded),
             QStringLiteral("subject=Hi there; touch %1 & $(touch %1) `touch %1`&body=\"x\"").arg(marker));
    QVERIFY(!QFile::exists(marker));
}

void tst_ShellOpen::openerThatFailsSaysWhy_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("why");

    // Of three lines written, the second is expected: the blank last line is passed over, and the
    // opener's words win over the meaning of status 3.
    QTest::newRow("no browser: its last line")
        << QByteArray("echo 'looking for a browser' >&2\n"
                      "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                      "echo >&2\nexit 3")
        << "xdg-open: no method available for opening 'http://www.example.org/'";
    QTest::newRow("no browser, nothing said") << QByteArray("exit 3") << "xdg-open found no program to open it with";
    QTest::newRow("the action failed, nothing said") << QByteArray("exit 4") << "xdg-open could not open it";
    QTest::newRow("no such file, nothing said") << QByteArray("exit 2") << "xdg-open found no such file";
    QTest::newRow("syntax error, nothing said")
        << QByteArray("exit 1") << "xdg-open found an error in its command line";
    QTest::newRow("another status") << QByteArray("exit 9") << "xdg-open ended with status 9";
    // $$ is the script's own process, so it ends by a signal and has no exit status.
    QTest::newRow("killed") << QByteArray("kill -9 $$") << "xdg-open was ended by signal 9 (Killed)";
}

// An opener that ends with a status other than 0 is a failure, with its own last words as the reason, or what its
// status means; what it writes never reaches the terminal.
void tst_ShellOpen::openerThatFailsSaysWhy()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, why);

    TFakeOpener opener(lines);
    TErrorCapture terminal;
    const QString address = QStringLiteral("http://www.example.org/");
    QCOMPARE(answerTo(address), std::optional<int>(ShellOpenFailed));
    // Only the address and the code are passed in, yet the text holds the opener's words: the
    // reason is kept from the ShellOpen call just before.
    QCOMPARE(ShellOpenFailure(address, ShellOpenFailed), QStringLiteral("Unable to open %1: %2").arg(address, why));
    const QByteArray shown = terminal.Text();
    QVERIFY2(!shown.contains("browser") && !shown.contains("no method"), shown.constData());
}

// xdg-open stays as long as the browser it started: still running after a while, it has started, and it goes on
// running. The event loop turns meanwhile, and the answer never comes inside the call.
void tst_ShellOpen::openerStillRunningHasStarted()
{
    // exec makes the opener process itself the sleep, which outlasts the 10 second wait below.
    TFakeOpener opener("echo 'the browser writes this' >&2\nexec sleep 60");
    TErrorCapture terminal;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    std::optional<int> result;
    int ticksAtAnswer = 0;
    QObject context;
    QElapsedTimer clock;
    clock.start();
    ShellOpen(QStringLiteral("http://www.example.org/"), &context, [&](int answer) {
        result = answer;
        ticksAtAnswer = ticks;
    });
    // Checked before the event loop has turned, so an answer given inside the call would show
    // here.
    QVERIFY(!result);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QCOMPARE(*result, ShellOpenSucceeded);
    // The answer may not come before the patience has run out; 50 ms are allowed for timer
    // inaccuracy.
    QVERIFY2(clock.elapsed() >= OpenerPatienceMs - 50, qPrintable(QString::number(clock.elapsed())));
    // At 50 ms a tick, five ticks are about 250 ms of turning event loop; a wait that blocked it
    // would leave the count near 0.
    QVERIFY2(ticksAtAnswer >= 5, qPrintable(QString::number(ticksAtAnswer)));
    QVERIFY(opener.Running());
    QVERIFY(!terminal.Text().contains("browser"));
}

// Without the opener at all, the failure says which package brings it.
void tst_ShellOpen::missingOpenerSaysWhatToInstall()
{
    QTemporaryDir nowhere;
    UseOpener(nowhere.filePath(QStringLiteral("xdg-open")));
    const QString address = QStringLiteral("mailto:someone@example.org");
    const std::optional<int> result = answerTo(address);
    // Comes before the checks, because a failing one returns at once and would leave the missing
    // path set for later tests.
    UseOpener(QString());
    QCOMPARE(result, std::optional<int>(ShellOpenNoAssociation));
    QVERIFY2(ShellOpenFailure(address, *result).contains(QStringLiteral("xdg-utils")),
             qPrintable(ShellOpenFailure(address, *result)));
}

// Supplies the application object and event dispatcher that the timers and waits above need.
QTEST_MAIN(tst_ShellOpen)
#include "tst_shellopen.moc"
