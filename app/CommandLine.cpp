// SPDX-License-Identifier: Unlicense
// The command line read with QCommandLineParser: the window's options, then one parser per command.
#include "app/CommandLine.h"

#include "core/BuildInfo.h"
#include "core/CommandWord.h"

#include <QCommandLineParser>
#include <limits>

namespace {

const QString Program = QStringLiteral("quobble");

const QString MainHelp = QStringLiteral(
    "Usage: quobble [OPTION]\n"
    "       quobble COMMAND [ARGUMENT...]\n"
    "Measures how much of your time goes into waiting for the computer.\n"
    "\n"
    "Without a command, starts the Quobble window, or brings the one already running in\n"
    "this session to the front.\n"
    "\n"
    "Commands (they need no display; they talk to the running window over the session bus):\n"
    "  wait [--label TEXT] [--quiet] [--] COMMAND [ARG...]\n"
    "                      run COMMAND and count the time it runs as waiting\n"
    "  wait --record MS [--label TEXT]\n"
    "                      count a wait of MS milliseconds that ended just now\n"
    "  toggle              start waiting, or stop the waiting toggle started\n"
    "  status              print the window's wasted and total time, the share, and what it waits for\n"
    "  report [--days N | --since DATE] [--format text|csv|json]\n"
    "                      print the wasted time of a period and what it went to\n"
    "  shell-init SHELL    print the hooks that count a long command line as waiting\n"
    "                      (bash, zsh or fish), for eval \"$(quobble shell-init bash)\" and the like\n"
    "\n"
    "Options:\n"
    "  -h, --help          show this help and exit\n"
    "  -v, --version       show the version and exit\n"
    "\n"
    "'quobble COMMAND --help' describes a command.\n");

const QString WaitHelp
    = QStringLiteral("Usage: quobble wait [--label TEXT] [--quiet] [--] COMMAND [ARG...]\n"
                     "       quobble wait --record MS [--label TEXT]\n"
                     "Runs COMMAND with the terminal as it is, and its arguments and environment byte for\n"
                     "byte as they came, and counts the time it runs as waiting in the Quobble window; while\n"
                     "the command is stopped (Ctrl+Z, a background job's read from the terminal, kill -STOP)\n"
                     "nothing is counted. The exit status is the command's; a command ended by a signal ends\n"
                     "quobble wait with the same signal. Ctrl+C and Ctrl+\\ are the command's; SIGTERM and\n"
                     "SIGHUP are passed on to it. Without a running window the command runs all the same,\n"
                     "and is counted from when a window starts; without a session bus it runs uncounted.\n"
                     "With --record, counts a wait of MS milliseconds that ended just now instead (the shell\n"
                     "hooks of quobble shell-init use it) and returns at once; a wait whose label's command\n"
                     "is one of QUOBBLE_IGNORE is not counted (see quobble shell-init --help).\n"
                     "\n"
                     "Options:\n"
                     "  -l, --label TEXT    what the wait is for (default: $QUOBBLE_CAUSE, else the command's\n"
                     "                      name; never its arguments); with --record, --label - reads a\n"
                     "                      command line from standard input and keeps its command's name\n"
                     "  -q, --quiet         say nothing when no window counts the wait\n"
                     "      --record MS     report a wait of MS milliseconds that has just ended\n"
                     "  -h, --help          show this help and exit\n"
                     "\n"
                     "Exit status: the command's; 125 when the command line of quobble wait is wrong,\n"
                     "126 when COMMAND cannot be run, 127 when it is not found.\n");

const QString ToggleHelp
    = QStringLiteral("Usage: quobble toggle\n"
                     "Starts waiting in the Quobble window, or stops the waiting that toggle started: the\n"
                     "window's \"Waiting\" menu item. Meant for a keyboard shortcut of the desktop.\n"
                     "Prints \"waiting: on\" or \"waiting: off\": where the switch is now.\n");

const QString StatusHelp
    = QStringLiteral("Usage: quobble status\n"
                     "Prints one line: the window's wasted and total time, the wasted share, and whether\n"
                     "anything waits now, with what it waits for (each label cut to 60 characters). Exits\n"
                     "with 1 when no window runs, or when there is no session bus to find one on.\n");

// The ignored commands are listed as the rule has them, wrapped as the rest of the help is.
QString shellInitHelp()
{
    QStringList lines {QString()};
    for (const QString& command : DefaultIgnoredCommands()) {
        if (!lines.last().isEmpty() && lines.last().size() + 1 + command.size() > 84)
            lines << QString();
        lines.last() += (lines.last().isEmpty() ? QString() : QStringLiteral(" ")) + command;
    }
    return QStringLiteral("Usage: quobble shell-init bash|zsh|fish\n"
                          "Prints the hooks that count every command line that ran at least QUOBBLE_THRESHOLD\n"
                          "seconds (default 10) as waiting; a shorter one starts no process at all. Add one\n"
                          "line to the shell's start-up file:\n"
                          "  bash 4.4 or later (~/.bashrc):      eval \"$(quobble shell-init bash)\"\n"
                          "  zsh (~/.zshrc):                     eval \"$(quobble shell-init zsh)\"\n"
                          "  fish (~/.config/fish/config.fish):  quobble shell-init fish | source\n"
                          "Only interactive shells are hooked. A line is not counted when its command word (the\n"
                          "first word of its first command, after VAR=value assignments, options, the prefixes\n"
                          "sudo, doas, time, nice, nohup, env (and its -S string), command and exec, and the\n"
                          "shell's reserved words: if, while, a for loop up to its do, a case up to its pattern\n"
                          "and the like) is one of QUOBBLE_IGNORE, a list separated by spaces; without it:\n")
        + QStringLiteral("  ") + lines.join(QStringLiteral("\n  ")) + u'\n';
}

TCommandLine usageError(const QString& command, const QString& problem, int exitCode)
{
    TCommandLine line;
    line.Kind = TCommandLine::ckError;
    line.ExitCode = exitCode;
    const QString prefix = command.isEmpty() ? Program : Program + u' ' + command;
    line.Text = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(prefix, problem);
    return line;
}

TCommandLine printed(TCommandLine::TKind kind, const QString& text)
{
    TCommandLine line;
    line.Kind = kind;
    line.Text = text;
    return line;
}

const QCommandLineOption HelpOption(QStringList {QStringLiteral("h"), QStringLiteral("help")});

// A parser of one command's arguments; what it cannot read is said as the command's usage error.
struct TCommandParser
{
    QCommandLineParser Parser;
    QString Command;

    explicit TCommandParser(QString command) : Command(std::move(command))
    {
        Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        Parser.addOption(HelpOption);
    }

    // False with what is wrong in error.
    bool Parse(const QStringList& arguments, int exitCode, TCommandLine& error)
    {
        if (Parser.parse(QStringList {Program} + arguments))
            return true;
        error = usageError(Command, Parser.errorText(), exitCode);
        return false;
    }
};

TCommandLine parseWait(const QStringList& arguments)
{
    TCommandParser command(QStringLiteral("wait"));
    QCommandLineParser& parser = command.Parser;
    // Everything from the command word on belongs to the command: "quobble wait make -j4".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption label(QStringList {QStringLiteral("l"), QStringLiteral("label")}, QString(),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption quiet(QStringList {QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("MS"));
    parser.addOptions({label, quiet, record});

    TCommandLine line;
    if (!command.Parse(arguments, WaitUsageError, line))
        return line;
    if (parser.isSet(HelpOption))
        return printed(TCommandLine::ckHelp, WaitHelp);
    line.Label = parser.value(label);
    line.Quiet = parser.isSet(quiet);
    line.Command = parser.positionalArguments();
    if (parser.isSet(record)) {
        if (!line.Command.isEmpty())
            return usageError(command.Command, QStringLiteral("--record takes no command"), WaitUsageError);
        bool number = false;
        const QString text = parser.value(record);
        line.RecordMs = text.toLongLong(&number);
        if (!number || line.RecordMs < 0 || text.startsWith(u'+'))
            return usageError(command.Command,
                              QStringLiteral("--record takes a number of milliseconds, not '%1'").arg(text),
                              WaitUsageError);
        line.Kind = TCommandLine::ckRecord;
        return line;
    }
    if (line.Command.isEmpty())
        return usageError(command.Command, QStringLiteral("no command to run"), WaitUsageError);
    line.Kind = TCommandLine::ckWait;
    return line;
}

// A command that takes no arguments, or (for shell-init) exactly one.
TCommandLine
parseSimple(const QString& name, const QStringList& arguments, TCommandLine::TKind kind, const QString& help)
{
    TCommandParser command(name);
    TCommandLine line;
    if (!command.Parse(arguments, UsageError, line))
        return line;
    if (command.Parser.isSet(HelpOption))
        return printed(TCommandLine::ckHelp, help);
    const QStringList rest = command.Parser.positionalArguments();
    if (kind == TCommandLine::ckShellInit) {
        if (rest.size() != 1 || !KnownShells().contains(rest.first()))
            return usageError(
                name,
                rest.isEmpty() ? QStringLiteral("which shell? bash, zsh or fish")
                               : QStringLiteral("'%1' is not a shell it knows; bash, zsh or fish").arg(rest.join(u' ')),
                UsageError);
        line.Shell = rest.first();
    } else if (!rest.isEmpty()) {
        return usageError(name, QStringLiteral("unexpected argument '%1'").arg(rest.first()), UsageError);
    }
    line.Kind = kind;
    return line;
}

} // namespace

const QStringList& KnownShells()
{
    static const QStringList shells {QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};
    return shells;
}

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    const QStringList rest = arguments.mid(1);
    const QString word = rest.value(0);
    if (word == u"wait")
        return parseWait(rest.mid(1));
    if (word == u"toggle")
        return parseSimple(word, rest.mid(1), TCommandLine::ckToggle, ToggleHelp);
    if (word == u"status")
        return parseSimple(word, rest.mid(1), TCommandLine::ckStatus, StatusHelp);
    if (word == u"shell-init")
        return parseSimple(word, rest.mid(1), TCommandLine::ckShellInit, shellInitHelp());

    // The window's command line: Qt's own options are the window's to read; only ours are looked at here.
    for (const QString& argument : rest) {
        if (argument == u"--")
            break;
        if (argument == u"-h" || argument == u"--help" || argument == u"-?")
            return printed(TCommandLine::ckHelp, MainHelp);
        if (argument == u"-v" || argument == u"--version")
            return printed(TCommandLine::ckVersion, Program + u' ' + FullVersionText() + u'\n');
    }
    if (!word.isEmpty() && !word.startsWith(u'-'))
        return usageError(QString(), QStringLiteral("'%1' is not a command").arg(word), UsageError);
    return TCommandLine {};
}
