// SPDX-License-Identifier: Unlicense
// The command line read with QCommandLineParser: the window's options, then the table of commands, each with its
// parser.
#include "app/CommandLine.h"

#include "app/Commands.h"
#include "app/MetricsCommand.h"
#include "app/ReportCommand.h"
#include "app/StatusCommand.h"
#include "core/BuildInfo.h"
#include "core/CommandWord.h"

#include <QCommandLineParser>
#include <functional>
#include <limits>

namespace {

// Turns the program's arguments into one TCommandLine, which says whether to print an answer and
// exit, run a command, or open the window. ParseCommandLine looks for the first word in the table
// of Commands and hands the words after it to that entry's Parse. Some parsers read their options
// here through TCommandParser; the others keep the words unread in Arguments for the command's own
// Run. Help and mistakes come back as answered lines built by printed and usageError, so nothing
// here writes to a stream. Which is set only for a line that is not answered.
const QString Program = QStringLiteral("quobble");

// The Help of each table entry is appended straight after this text and MainHelpEnd after those,
// so this must end with a newline and so must each entry's Help.
const QString MainHelpStart
    = QStringLiteral("Usage: quobble [OPTION]\n"
                     "       quobble COMMAND [ARGUMENT...]\n"
                     "Measures how much of your time goes into waiting for the computer.\n"
                     "\n"
                     "Without a command, starts the Quobble window, or brings the one already running in\n"
                     "this session to the front.\n"
                     "\n"
                     "Commands (they need no display; they talk to the running window over the session bus):\n");

const QString MainHelpEnd = QStringLiteral("\n"
                                           "Options:\n"
                                           "  -h, --help          show this help and exit\n"
                                           "  -v, --version       show the version and exit\n"
                                           "\n"
                                           "'quobble COMMAND --help' describes a command.\n");

// Written by hand, so it has to be kept in step with the options parseWait declares and with
// WaitUsageError, WaitCannotRun and WaitNotFound, whose values 125, 126 and 127 it quotes.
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

// The ignored commands are listed as the rule has them, wrapped as the rest of the help is.
QString shellInitHelp()
{
    // Starting with one empty line keeps lines.last() valid on the first pass, and for a list
    // without commands.
    QStringList lines {QString()};
    for (const QString& command : DefaultIgnoredCommands()) {
        // The 1 is the space between two names. A line of 80 characters still takes a name of 3
        // (84 in all), while a name of 4 would make 85 and starts a new line. The indent of two is
        // added later and is not counted. A name too long for any line stays on the empty line it
        // finds, so no blank line is left above it.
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

// An empty command means the mistake is the program's own. With "wait" and "no command to run" the
// text is "quobble wait: no command to run", then "Try 'quobble wait --help'."; with an empty
// command both lines name just "quobble".
TCommandLine usageError(const QString& command, const QString& problem, int exitCode)
{
    TCommandLine line;
    line.Answered = true;
    line.ExitCode = exitCode;
    const QString prefix = command.isEmpty() ? Program : Program + u' ' + command;
    // Both values go in through one arg call, which replaces the places in a single pass. The
    // problem often quotes what the user typed, and a "%1" in it would be replaced too if the
    // calls were chained.
    line.Text = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(prefix, problem);
    return line;
}

// ExitCode keeps its default 0, which is what sends the text to standard output.
TCommandLine printed(const QString& text)
{
    TCommandLine line;
    line.Answered = true;
    line.Text = text;
    return line;
}

// Declared by hand because Parser.parse only records what it finds: each caller asks
// isSet(HelpOption) and answers with its own text.
const QCommandLineOption HelpOption(QStringList {QStringLiteral("h"), QStringLiteral("help")});

// A parser of one command's arguments; what it cannot read is said as the command's usage error.
struct TCommandParser
{
    QCommandLineParser Parser;
    QString Command;

    explicit TCommandParser(QString command) : Command(std::move(command))
    {
        // A word after a single dash is one long name: "-quiet" reads as "--quiet", and "-ql" is
        // looked up as an option called "ql" and refused, not split into -q and -l.
        Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        Parser.addOption(HelpOption);
    }

    // False with what is wrong in error.
    bool Parse(const QStringList& arguments, int exitCode, TCommandLine& error)
    {
        // QCommandLineParser skips the first element as the program's name. The arguments come
        // here without it and without the command word, so a name is put back; otherwise the first
        // real argument would be lost.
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
    // The value name is what makes an option take a value; quiet has none and is a plain switch.
    const QCommandLineOption label(QStringList {QStringLiteral("l"), QStringLiteral("label")}, QString(),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption quiet(QStringList {QStringLiteral("q"), QStringLiteral("quiet")});
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("MS"));
    parser.addOptions({label, quiet, record});

    TCommandLine line;
    // Parsing comes before the look at --help, so an unknown option beside --help is still a usage
    // error.
    if (!command.Parse(arguments, WaitUsageError, line))
        return line;
    // Only a --help before the command word is seen here: in "quobble wait make --help" it is
    // make's. It is answered before the checks below, which would refuse a bare "quobble wait
    // --help" for having no command.
    if (parser.isSet(HelpOption))
        return printed(WaitHelp);
    line.Label = parser.value(label);
    line.Quiet = parser.isSet(quiet);
    // A "--" before the command is taken by the parser and is not part of this list.
    line.Command = parser.positionalArguments();
    if (parser.isSet(record)) {
        // A recorded wait is already over, so there is nothing to run; this has to come before the
        // check for a missing command, which a record would fail.
        if (!line.Command.isEmpty())
            return usageError(command.Command, QStringLiteral("--record takes no command"), WaitUsageError);
        bool number = false;
        const QString text = parser.value(record);
        line.RecordMs = text.toLongLong(&number);
        // "1500" and "0" pass. An empty value, "1.5" or a number too big for 64 bits leaves number
        // false, and "-5" is caught by the range. toLongLong would accept "+5", so the sign is
        // refused by itself.
        if (!number || line.RecordMs < 0 || text.startsWith(u'+'))
            return usageError(command.Command,
                              QStringLiteral("--record takes a number of milliseconds, not '%1'").arg(text),
                              WaitUsageError);
        line.Record = true;
        return line;
    }
    if (line.Command.isEmpty())
        return usageError(command.Command, QStringLiteral("no command to run"), WaitUsageError);
    return line;
}

// A command's own help, or its arguments: none, or those it reads. readArguments says what is wrong with them, or
// nothing.
TCommandLine parseSimple(const QString& name,
                         const QStringList& arguments,
                         const QString& help,
                         const std::function<QString(const QStringList&, TCommandLine&)>& readArguments = {})
{
    TCommandParser command(name);
    TCommandLine line;
    // Unlike parseWait, options are read after positional words too, so "quobble shell-init bash
    // --help" shows the help.
    if (!command.Parse(arguments, UsageError, line))
        return line;
    if (command.Parser.isSet(HelpOption))
        return printed(help);
    const QStringList rest = command.Parser.positionalArguments();
    if (readArguments) {
        // An empty string means the arguments were accepted and stored in line. Once readArguments
        // is given, it alone must refuse surplus words, as the check in the other branch is
        // skipped.
        if (const QString problem = readArguments(rest, line); !problem.isEmpty())
            return usageError(name, problem, UsageError);
    } else if (!rest.isEmpty()) {
        return usageError(name, QStringLiteral("unexpected argument '%1'").arg(rest.first()), UsageError);
    }
    return line;
}

TCommandLine parseToggle(const QStringList& arguments)
{
    return parseSimple(QStringLiteral("toggle"), arguments, ToggleHelp);
}

// A command that reads its own arguments: its help is answered here, the rest is handed to it as it came.
TCommandLine passedOn(const QStringList& arguments, const QString& help)
{
    // Help is answered only when it is the sole argument; with anything beside it, the words go on
    // untouched and the command's own reader decides.
    if (arguments.size() == 1 && (arguments.first() == u"-h" || arguments.first() == u"--help"))
        return printed(help);
    TCommandLine line;
    line.Arguments = arguments;
    return line;
}

TCommandLine parseStatus(const QStringList& arguments)
{
    return passedOn(arguments, StatusCommandHelp);
}

TCommandLine parseReport(const QStringList& arguments)
{
    return passedOn(arguments, ReportHelp);
}

TCommandLine parseMetrics(const QStringList& arguments)
{
    return passedOn(arguments, MetricsCommandHelp);
}

// This and the two functions below fit the commands that take just their arguments to the
// signature TCommand::Run asks for; argc and argv go unused.
int runStatus(const TCommandLine& line, int& /*argc*/, char** /*argv*/)
{
    return RunStatus(line.Arguments);
}

int runReport(const TCommandLine& line, int& /*argc*/, char** /*argv*/)
{
    return RunReport(line.Arguments);
}

int runMetrics(const TCommandLine& line, int& /*argc*/, char** /*argv*/)
{
    return RunMetrics(line.Arguments);
}

TCommandLine parseShellInit(const QStringList& arguments)
{
    return parseSimple(
        QStringLiteral("shell-init"), arguments, shellInitHelp(), [](const QStringList& rest, TCommandLine& line) {
            // No word gets the question. Otherwise all the words are quoted together, so "bash
            // zsh" is refused as one name although each is known.
            if (rest.size() != 1 || !KnownShells().contains(rest.first()))
                return rest.isEmpty()
                    ? QStringLiteral("which shell? bash, zsh or fish")
                    : QStringLiteral("'%1' is not a shell it knows; bash, zsh or fish").arg(rest.join(u' '));
            line.Shell = rest.first();
            return QString();
        });
}

} // namespace

// Matching is exact, so "Bash" is refused. The names are also spelled out in the messages of
// parseShellInit and in the help texts, which must follow a change here.
const QStringList& KnownShells()
{
    static const QStringList shells {QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish")};
    return shells;
}

// Built on the first call and kept until the program ends, so the pointer ParseCommandLine stores
// in Which stays valid. A new command needs only an entry here to be both recognised and listed in
// the help.
const QList<TCommand>& Commands()
{
    // Each command's lines in the help: what is typed, and beside it, or below where it is long, what it does.
    static const QList<TCommand> commands {
        {QStringLiteral("wait"),
         QStringLiteral("  wait [--label TEXT] [--quiet] [--] COMMAND [ARG...]\n"
                        "                      run COMMAND and count the time it runs as waiting\n"
                        "  wait --record MS [--label TEXT]\n"
                        "                      count a wait of MS milliseconds that ended just now\n"),
         parseWait, RunWaitCommand},
        {QStringLiteral("toggle"),
         QStringLiteral("  toggle              start waiting, or stop the waiting toggle started\n"), parseToggle,
         RunToggle},
        {QStringLiteral("status"), StatusCommandHelpLine, parseStatus, runStatus},
        {QStringLiteral("report"), ReportSummary, parseReport, runReport},
        {QStringLiteral("metrics"), MetricsCommandHelpLine, parseMetrics, runMetrics},
        {QStringLiteral("shell-init"),
         QStringLiteral("  shell-init SHELL    print the hooks that count a long command line as waiting\n"
                        "                      (bash, zsh or fish), for eval \"$(quobble shell-init bash)\" and the "
                        "like\n"),
         parseShellInit, RunShellInit},
    };
    return commands;
}

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    const QStringList rest = arguments.mid(1);
    // value(0) gives an empty string when there are no arguments; no entry has an empty name, so
    // that falls through to the window.
    const QString word = rest.value(0);
    for (const TCommand& command : Commands()) {
        if (word == command.Name) {
            TCommandLine line = command.Parse(rest.mid(1));
            // An answered line has nothing to run, so its Which stays null.
            if (!line.Answered)
                line.Which = &command;
            return line;
        }
    }

    // The window's command line: Qt's own options are the window's to read; only ours are looked at here.
    for (const QString& argument : rest) {
        // Words after "--" are not options, so a "-h" there does not ask for help.
        if (argument == u"--")
            break;
        // This scan runs before the unknown word is refused, so "quobble foo --help" prints the
        // help instead of an error.
        if (argument == u"-h" || argument == u"--help" || argument == u"-?") {
            QString help = MainHelpStart;
            for (const TCommand& command : Commands())
                help += command.Help;
            return printed(help + MainHelpEnd);
        }
        if (argument == u"-v" || argument == u"--version")
            return printed(Program + u' ' + FullVersionText() + u'\n');
    }
    // Only the first word is judged: "quobble foo" ends with status 2, while "quobble -platform
    // xcb" starts with a dash and goes to the window.
    if (!word.isEmpty() && !word.startsWith(u'-'))
        return usageError(QString(), QStringLiteral("'%1' is not a command").arg(word), UsageError);
    // Neither answered nor with a Which: this is how the caller knows the window is wanted.
    return TCommandLine {};
}
