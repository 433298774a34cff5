// SPDX-License-Identifier: Unlicense
// The command line as read, and the one line "quobble status" prints.
#include "app/CommandLine.h"
#include "app/Commands.h"

#include <QTest>

// Feeds argument lists to ParseCommandLine and figures to StatusLine, and compares what comes back
// with expected values written in tables. Qt Test calls the slot ending in _data first to fill a
// table, then runs the slot of the same name without that ending once per row, so the two names
// must stay paired. Rows share no state. A further test walks the Commands() table and holds it
// against the help that ParseCommandLine answers with, so names, help lines and usage texts cannot
// drift apart unnoticed.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void everyCommandHasItsHelp();
    void statusLine_data();
    void statusLine();
};

namespace {

// What a command line asks for, in words: "window", an answer given at once ("answer", or "error" with a status
// that is not 0), or the command's name ("wait --record" for a recorded wait).
QString whatOf(const TCommandLine& line)
{
    // Which is looked at first, so it must be null for a line that is answered at once: "wait
    // --help" names a command, yet its row expects "answer". Record matters only once a command is
    // set.
    if (line.Which)
        return line.Record ? line.Which->Name + QStringLiteral(" --record") : line.Which->Name;
    if (!line.Answered)
        return QStringLiteral("window");
    return line.ExitCode == 0 ? QStringLiteral("answer") : QStringLiteral("error");
}

} // namespace

void tst_CommandLine::parse_data()
{
    // Rows stream their values in this column order, and Qt Test checks each value's type against
    // its column. That is why the qint64 column is given 0LL and not 0.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<qint64>("recordMs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // a part of the text printed

    const QStringList none;
    QTest::newRow("no arguments: the window") << QStringList {} << "window" << none << "" << false << 0LL << 0 << "";
    // "offscreen" is the value of -platform and must not be taken for a command word, though it
    // stands bare just as "frobnicate" does in the row that expects an error.
    QTest::newRow("Qt's own options are the window's")
        << QStringList {"-platform", "offscreen"} << "window" << none << "" << false << 0LL << 0 << "";
    QTest::newRow("help") << QStringList {"--help"} << "answer" << none << "" << false << 0LL << 0
                          << "wait [--label TEXT] [--quiet]";
    // The search for -h goes on past a window option and its value, so "fusion" neither ends it
    // nor counts as a command.
    QTest::newRow("help after a window option")
        << QStringList {"-style", "fusion", "-h"} << "answer" << none << "" << false << 0LL << 0 << "Usage: quobble";
    QTest::newRow("version") << QStringList {"--version"} << "answer" << none << "" << false << 0LL << 0
                             << "quobble 1.1";
    QTest::newRow("not a command") << QStringList {"frobnicate"} << "error" << none << "" << false << 0LL << UsageError
                                   << "'frobnicate' is not a command";

    QTest::newRow("wait") << QStringList {"wait", "make"} << "wait" << QStringList {"make"} << "" << false << 0LL << 0
                          << "";
    // The first word that is no option ends wait's own options. The -q after "make" therefore
    // stays in Command, and quiet remains false.
    QTest::newRow("the command's options are the command's")
        << QStringList {"wait", "make", "-j4", "--keep-going", "-q"} << "wait"
        << QStringList {"make", "-j4", "--keep-going", "-q"} << "" << false << 0LL << 0 << "";
    // The "--" ends wait's options and is not kept in Command. The --help after "make" belongs to
    // make and must not bring up wait's help.
    QTest::newRow("label and quiet before the command")
        << QStringList {"wait", "--label", "the build", "-q", "--", "make", "--help"} << "wait"
        << QStringList {"make", "--help"} << "the build" << true << 0LL << 0 << "";
    QTest::newRow("after -- a dash is the command") << QStringList {"wait", "--", "-weird-name"} << "wait"
                                                    << QStringList {"-weird-name"} << "" << false << 0LL << 0 << "";
    QTest::newRow("wait's own help") << QStringList {"wait", "--help"} << "answer" << none << "" << false << 0LL << 0
                                     << "Exit status: the command's";
    // Mistakes in wait's arguments are expected with WaitUsageError, those of the program itself,
    // toggle and shell-init with UsageError.
    QTest::newRow("wait without a command")
        << QStringList {"wait"} << "error" << none << "" << false << 0LL << WaitUsageError << "no command to run";
    QTest::newRow("wait with an unknown option") << QStringList {"wait", "--frob", "make"} << "error" << none << ""
                                                 << false << 0LL << WaitUsageError << "Unknown option 'frob'";
    QTest::newRow("a label with no text") << QStringList {"wait", "--label"} << "error" << none << "" << false << 0LL
                                          << WaitUsageError << "Missing value after '--label'";
    QTest::newRow("a recorded wait") << QStringList {"wait", "--record", "12500", "--label", "make -j4"}
                                     << "wait --record" << none << "make -j4" << false << 12500LL << 0 << "";
    // Although "100" is a good number, the row expects recordMs 0: a refused line must not carry
    // the duration it had already read.
    QTest::newRow("a recorded wait takes no command")
        << QStringList {"wait", "--record", "100", "make"} << "error" << none << "" << false << 0LL << WaitUsageError
        << "--record takes no command";
    QTest::newRow("a recorded wait of no number") << QStringList {"wait", "--record", "ten"} << "error" << none << ""
                                                  << false << 0LL << WaitUsageError << "not 'ten'";
    // "-5" has to be taken as the value of --record and then refused as a number. Read as an
    // option, it would give another message than the one expected here.
    QTest::newRow("a recorded wait of less than nothing") << QStringList {"wait", "--record", "-5"} << "error" << none
                                                          << "" << false << 0LL << WaitUsageError << "not '-5'";

    QTest::newRow("toggle") << QStringList {"toggle"} << "toggle" << none << "" << false << 0LL << 0 << "";
    QTest::newRow("toggle takes nothing") << QStringList {"toggle", "on"} << "error" << none << "" << false << 0LL
                                          << UsageError << "unexpected argument 'on'";
    QTest::newRow("status") << QStringList {"status"} << "status" << none << "" << false << 0LL << 0 << "";
    QTest::newRow("status help") << QStringList {"status", "-h"} << "answer" << none << "" << false << 0LL << 0
                                 << "Usage: quobble status";
    // The shell has no column of its own; parse() compares it with the last argument of the row.
    QTest::newRow("shell-init") << QStringList {"shell-init", "zsh"} << "shell-init" << none << "" << false << 0LL << 0
                                << "";
    QTest::newRow("shell-init without a shell")
        << QStringList {"shell-init"} << "error" << none << "" << false << 0LL << UsageError << "which shell?";
    QTest::newRow("shell-init of a shell it does not know")
        << QStringList {"shell-init", "csh"} << "error" << none << "" << false << 0LL << UsageError
        << "'csh' is not a shell it knows";
}

void tst_CommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, kind);
    QFETCH(QStringList, command);
    QFETCH(QString, label);
    QFETCH(bool, quiet);
    QFETCH(qint64, recordMs);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    // The program's name goes in front because ParseCommandLine gets the full list, name first, as
    // a process receives it.
    const TCommandLine line = ParseCommandLine(QStringList {QStringLiteral("quobble")} + arguments);
    // The kind is checked before the fields. A failed check leaves the function, so a wrong kind
    // is reported with the parser's own text and not as a puzzling mismatch in some field.
    QVERIFY2(whatOf(line) == kind, qPrintable(QStringLiteral("%1: %2").arg(whatOf(line), line.Text)));
    QCOMPARE(line.Command, command);
    QCOMPARE(line.Label, label);
    QCOMPARE(line.Quiet, quiet);
    QCOMPARE(line.RecordMs, recordMs);
    QCOMPARE(line.ExitCode, exitCode);
    QVERIFY2(line.Text.contains(said), qPrintable(line.Text));
    // A usage error must also point the reader to --help, whatever else its message says.
    if (kind == u"error")
        QVERIFY2(line.Text.contains(QStringLiteral("--help")), qPrintable(line.Text));
    // This kind comes only from a row that names a shell, so the argument list has a last element
    // here.
    if (kind == u"shell-init")
        QCOMPARE(line.Shell, arguments.last());
}

// A command of the table is listed in the program's help and answers its own --help, from its name on.
void tst_CommandLine::everyCommandHasItsHelp()
{
    const TCommandLine main = ParseCommandLine({QStringLiteral("quobble"), QStringLiteral("--help")});
    QVERIFY(main.Answered);
    QStringList names;
    for (const TCommand& command : Commands()) {
        names << command.Name;
        // The help entry has to start with two blanks, the name and one more blank. The closing
        // blank makes the match cover the whole name and not just the start of a longer one.
        QVERIFY2(command.Help.startsWith(QStringLiteral("  ") + command.Name + u' '), qPrintable(command.Help));
        QVERIFY2(main.Text.contains(command.Help), qPrintable(command.Name));
        const TCommandLine own = ParseCommandLine({QStringLiteral("quobble"), command.Name, QStringLiteral("--help")});
        QVERIFY(own.Answered);
        QCOMPARE(own.ExitCode, 0);
        // The name is followed by a blank when the usage goes on with arguments, or by a line
        // break when it ends there. Either way a longer name with the same beginning does not
        // pass.
        QVERIFY2(own.Text.startsWith(QStringLiteral("Usage: quobble ") + command.Name + u' ')
                     || own.Text.startsWith(QStringLiteral("Usage: quobble ") + command.Name + u'\n'),
                 qPrintable(own.Text));
    }
    // The loop above would pass for a table that is empty or lacks a command; this fixed list
    // would not. Adding, removing or moving a command means changing it too.
    QCOMPARE(names, QStringList({"wait", "toggle", "status", "report", "metrics", "shell-init"}));
    // Listed once each, in the order of the table.
    qsizetype from = 0;
    for (const TCommand& command : Commands()) {
        const qsizetype at = main.Text.indexOf(command.Help);
        // indexOf gives -1 for a text it does not find, which is below from and fails as well.
        // Since from moves past each entry found, the next one has to start after its end.
        QVERIFY(at >= from);
        QCOMPARE(main.Text.count(command.Help), 1);
        from = at + command.Help.size();
    }
}

void tst_CommandLine::statusLine_data()
{
    // The percentage is handed to StatusLine beside the two times, so the rows supply it
    // themselves. The u suffixes on the numbers match the quint32 columns.
    QTest::addColumn<quint32>("wasted");
    QTest::addColumn<quint32>("total");
    QTest::addColumn<quint32>("percent");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("line");

    QTest::newRow("idle") << 0u << 0u << 0u << false << QStringList {}
                          << "wasted 00h 00m 00s, total 00h 00m 00s, 0%, not waiting";
    // 725 seconds are 12 minutes and 5 seconds, 7200 are two hours. Labels are joined with "; " in
    // the order given.
    QTest::newRow("waiting for two commands")
        << 725u << 7200u << 10u << true << QStringList {"make -j4", "sleep 30"}
        << "wasted 00h 12m 05s, total 02h 00m 00s, 10%, waiting: make -j4; sleep 30";
    QTest::newRow("the button alone") << 1u << 1u << 100u << true << QStringList {"button"}
                                      << "wasted 00h 00m 01s, total 00h 00m 01s, 100%, waiting: button";
    // Labels without visible text are left out, and when none remains the colon after "waiting"
    // goes too.
    QTest::newRow("unnamed waits say only that they wait")
        << 5u << 10u << 50u << true << QStringList {"", "  "} << "wasted 00h 00m 05s, total 00h 00m 10s, 50%, waiting";
    // The waiting flag decides and not the list, so a leftover "make" is not printed.
    QTest::newRow("labels kept after the wait ended are not said")
        << 5u << 10u << 50u << false << QStringList {"make"}
        << "wasted 00h 00m 05s, total 00h 00m 10s, 50%, not waiting";
    // Labels come from any program of the session; the terminal gets them clean and short.
    QTest::newRow("line breaks, escapes and piled marks")
        << 5u << 10u << 50u << true
        << QStringList {QStringLiteral("make\u2028all\u2029\x1b[2Jx\u0301\u0301\u0301\u0301\u0301\u0301\u0301 done")}
        << QStringLiteral(
               "wasted 00h 00m 05s, total 00h 00m 10s, 50%, waiting: make all  [2Jx\u0301\u0301\u0301\u0301 done");
    // The cut is made per label and the ellipsis counts: 300 letters become 59 and the ellipsis,
    // 60 characters in all, and "short" still follows whole.
    QTest::newRow("a long label is cut") << 5u << 10u << 50u << true
                                         << QStringList {QString(300, u'a'), QStringLiteral("short")}
                                         << QStringLiteral(
                                                "wasted 00h 00m 05s, total 00h 00m 10s, 50%, waiting: %1\u2026; short")
                                                .arg(QString(59, u'a'));
    // The other side of that limit: exactly 60 letters pass uncut and without an ellipsis.
    QTest::newRow("a label of the longest length shown is whole")
        << 5u << 10u << 50u << true << QStringList {QString(60, u'a')}
        << QStringLiteral("wasted 00h 00m 05s, total 00h 00m 10s, 50%, waiting: %1").arg(QString(60, u'a'));
    // 90061 seconds are 25 × 3600 + 61, shown as 25h 01m 01s. Hours must run past 24 and not start
    // again at 01.
    QTest::newRow("days of waiting are hours, not the window's wrapped clock")
        << 90061u << 180122u << 50u << false << QStringList {}
        << "wasted 25h 01m 01s, total 50h 02m 02s, 50%, not waiting";
}

void tst_CommandLine::statusLine()
{
    QFETCH(quint32, wasted);
    QFETCH(quint32, total);
    QFETCH(quint32, percent);
    QFETCH(bool, waiting);
    QFETCH(QStringList, labels);
    QFETCH(QString, line);
    // The whole line is compared, so blanks, punctuation and the absence of a closing line break
    // are part of what is fixed here.
    QCOMPARE(StatusLine(wasted, total, percent, waiting, labels), line);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file included below
// holds the meta-object code of a Q_OBJECT class defined in a .cpp file and has to come after the
// class.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
