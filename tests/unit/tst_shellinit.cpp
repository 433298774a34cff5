// SPDX-License-Identifier: Unlicense
// The shell hooks as each real shell reads them: the program's path taken as it is whatever it holds, hooks that
// parse, that leave a shell that is not interactive alone and that hook once however often they are evaluated.
#include "TestPaths.h"
#include "app/ShellInit.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Runs the quoting and the hooks through real bash, zsh and fish processes, since only the shells
// can tell whether they read the text as meant. Two tests call ShellQuoted and ShellHooks directly
// with awkward paths; the other two take the hooks from the built program and evaluate them in a
// script, once in a shell that is not interactive and once in one that is. Every test has a
// "shell" column because init() fetches it before each row.
class tst_ShellInit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void quotedWordIsTakenAsItIs_data();
    void quotedWordIsTakenAsItIs();
    void hooksParse_data();
    void hooksParse();
    void hooksLeaveScriptsAlone_data();
    void hooksLeaveScriptsAlone();
    void hooksHookOnceAndKeepTheStatus_data();
    void hooksHookOnceAndKeepTheStatus();

private:
    // One folder for the whole run, given to the shells started by runShell() as their home, so
    // that they don't touch the user's own files.
    QTemporaryDir FHome;
};

namespace {

const QStringList Shells {QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};

// Runs a script in the shell without its start-up files; the script reads the hooks from $HOOKS.
struct TShellRun
{
    // Stays -1 when the shell does not finish in time or crashes, so it cannot pass for a success.
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

// Returns what the shell printed and its exit code. The caller judges them, as a time-out only
// gives an empty result.
TShellRun
runShell(const QString& shell, const QString& script, const QByteArray& hooks, bool interactive, const QString& home)
{
    QStringList arguments;
    if (shell == u"bash")
        arguments << QStringLiteral("--norc") << QStringLiteral("--noprofile");
    else if (shell == u"zsh")
        arguments << QStringLiteral("-f");
    else
        arguments << QStringLiteral("--no-config");
    // Has to follow the long options: bash recognises those only before the single-letter ones.
    if (interactive)
        arguments << QStringLiteral("-i");
    arguments << QStringLiteral("-c") << script;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Handed over as a variable, so the hooks need no quoting of their own inside the script.
    environment.insert(QStringLiteral("HOOKS"), QString::fromLocal8Bit(hooks));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
    process.setProcessEnvironment(environment);
    process.start(shell, arguments);
    // Gives the shell an end of file at once, so nothing that reads standard input can wait for
    // it.
    process.closeWriteChannel();
    TShellRun run;
    if (!process.waitForFinished(20000))
        return run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.Errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The hooks as the program prints them, for the program at a path that tries every way to break out of its word.
const QString OddProgram = QStringLiteral("/opt/it's \"odd\"/$(touch pwned) `id` \\' $HOME;*/quobble");

// Gives an empty array when the program does not finish or reports failure; real hooks are never
// empty.
QByteArray printedHooks(const QString& shell)
{
    QProcess quobble;
    quobble.start(QStringLiteral(QUOBBLE_EXECUTABLE), {QStringLiteral("shell-init"), shell});
    if (!quobble.waitForFinished(10000) || quobble.exitCode() != 0)
        return QByteArray();
    return quobble.readAllStandardOutput();
}

void addShellRows()
{
    QTest::addColumn<QString>("shell");
    for (const QString& shell : Shells)
        QTest::newRow(qPrintable(shell)) << shell;
}

} // namespace

void tst_ShellInit::init()
{
    QVERIFY(FHome.isValid());
    QFETCH(QString, shell);
    // A missing shell is a failure and not a skip, so a run cannot pass without having tried all
    // three. The row's test is then not run.
    if (QStandardPaths::findExecutable(shell).isEmpty())
        QFAIL(qPrintable(shell + QStringLiteral(" is not installed (apt-get install ") + shell
                         + QStringLiteral("), as the test command does")));
}

void tst_ShellInit::quotedWordIsTakenAsItIs_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("text");
    const QList<std::pair<const char*, QString>> texts {
        {"plain", QStringLiteral("/usr/bin/quobble")},
        {"blanks", QStringLiteral("/home/me/my tools/\tquobble")},
        {"single quote", QStringLiteral("/it's/quobble")},
        {"quotes and escapes", QStringLiteral("\\'\\\\\"'''\\")},
        {"expansions", QStringLiteral("$HOME ${x} $(touch pwned) `id` ~ *")},
        {"separators", QStringLiteral("a; rm -rf x & b | c")},
        {"new line", QStringLiteral("one\ntwo")},
        {"empty", QString()},
        {"non-ASCII", QStringLiteral("/home/j\u00f6rg/\u00e9t\u00e9")},
    };
    // Every text in every shell, 3 times 9 rows, named like "bash, blanks".
    for (const QString& shell : Shells) {
        for (const auto& [name, text] : texts)
            QTest::addRow("%s, %s", qPrintable(shell), name) << shell << text;
    }
}

void tst_ShellInit::quotedWordIsTakenAsItIs()
{
    QFETCH(QString, shell);
    QFETCH(QString, text);
    // printf repeats its format for each argument, so the bar shows where words end: "a b" taken
    // as one word prints "a b|", split in two it prints "a|b|". An expansion would change the
    // output as well.
    const TShellRun run
        = runShell(shell, QStringLiteral("printf '%s|' ") + ShellQuoted(shell, text), {}, false, FHome.path());
    QCOMPARE(run.Errors, QString());
    QCOMPARE(run.Output, text + u'|');
    QVERIFY(!QFile::exists(FHome.filePath(QStringLiteral("pwned"))));
}

void tst_ShellInit::hooksParse_data()
{
    addShellRows();
}

void tst_ShellInit::hooksParse()
{
    QFETCH(QString, shell);
    const QByteArray hooks = ShellHooks(shell, OddProgram);
    QVERIFY(hooks.contains(ShellQuoted(shell, OddProgram).toLocal8Bit()));
    // No placeholder for the program's path may be left in the finished hooks.
    QVERIFY(!hooks.contains("@QUOBBLE@"));
    QProcess check;
    // With -n the shell parses its input without running it. The hooks come through standard
    // input, which must be closed or the shell would wait for more.
    check.start(shell, {QStringLiteral("-n")});
    check.write(hooks);
    check.closeWriteChannel();
    QVERIFY(check.waitForFinished(10000));
    QCOMPARE(QString::fromLocal8Bit(check.readAllStandardError()), QString());
    QCOMPARE(check.exitCode(), 0);
}

void tst_ShellInit::hooksLeaveScriptsAlone_data()
{
    addShellRows();
}

// A shell that runs a script (or a start-up file read by one) gets no hook, and the hooks print nothing.
void tst_ShellInit::hooksLeaveScriptsAlone()
{
    QFETCH(QString, shell);
    const QByteArray hooks = printedHooks(shell);
    QVERIFY(!hooks.isEmpty());
    // Each script prints "hooked" if the hook function exists. The bash and zsh scripts also print
    // the prompt variables in front of the bar, so "|done" means that those are still empty.
    const QString script = shell == u"fish"
        ? QStringLiteral("echo $HOOKS | source; functions -q __quobble_postexec; and echo hooked; echo done")
        : shell == u"zsh"
        ? QStringLiteral("eval \"$HOOKS\"; (( ${+functions[__quobble_precmd]} )) && echo hooked; echo \"$PS0|done\"")
        : QStringLiteral(
            "eval \"$HOOKS\"; declare -F __quobble_precmd && echo hooked; echo \"$PROMPT_COMMAND$PS0|done\"");
    const TShellRun run = runShell(shell, script, hooks, false, FHome.path());
    QCOMPARE(run.Errors, QString());
    QCOMPARE(run.Output.trimmed(), shell == u"fish" ? QStringLiteral("done") : QStringLiteral("|done"));
}

void tst_ShellInit::hooksHookOnceAndKeepTheStatus_data()
{
    addShellRows();
}

// Evaluated twice, as a start-up file read again does, the hooks are in place once; the status a line left is the
// status after them.
void tst_ShellInit::hooksHookOnceAndKeepTheStatus()
{
    QFETCH(QString, shell);
    const QByteArray hooks = printedHooks(shell);
    QString script;
    QString expected;
    if (shell == u"bash") {
        // grep -o prints each match on a line of its own, so the count is of occurrences and would
        // be 2 if PS0 were extended twice. The subshell's exit 5 sets the status that the hook has
        // to hand on.
        script = QStringLiteral("eval \"$HOOKS\"; eval \"$HOOKS\"; echo \"$PROMPT_COMMAND\"; echo \"$PS0\" | grep -o "
                                "__quobble_started= | wc -l; (exit 5); __quobble_precmd; echo $?");
        expected = QStringLiteral("__quobble_precmd\n1\n5\n");
    } else if (shell == u"zsh") {
        script = QStringLiteral("eval \"$HOOKS\"; eval \"$HOOKS\"; print -r -- $precmd_functions; "
                                "print -r -- $preexec_functions; (exit 5); __quobble_precmd; echo $?");
        expected = QStringLiteral("__quobble_precmd\n__quobble_preexec\n5\n");
    } else {
        // Fish is asked only for the number of its event handlers with this name; the status is
        // not tried here.
        script = QStringLiteral("echo $HOOKS | source; echo $HOOKS | source; functions --handlers-type generic "
                                "| string match -e __quobble_postexec | count");
        expected = QStringLiteral("1\n");
    }
    // Interactive, as the hooks would otherwise not be set at all. Errors is not compared, because
    // an interactive shell without a terminal may complain there about job control.
    const TShellRun run = runShell(shell, script, hooks, true, FHome.path());
    QCOMPARE(run.Output, expected);
    QCOMPARE(run.ExitCode, 0);
}

QTEST_GUILESS_MAIN(tst_ShellInit)
#include "tst_shellinit.moc"
