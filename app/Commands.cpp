// SPDX-License-Identifier: Unlicense
// The commands: toggle, status and a recorded wait talk to the running window; a wait runs its command; the shell
// hooks; help, version and mistakes.
#include "app/Commands.h"

#include "app/BusNames.h"
#include "app/CommandOutput.h"
#include "app/SessionBus.h"
#include "app/ShellInit.h"
#include "app/WaitCommand.h"
#include "core/Cause.h"
#include "core/CommandWord.h"
#include "core/Counting.h"
#include "core/LabelText.h"
#include "waiting1proxy.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <cstdlib>
#include <functional>

namespace {

// How long a command waits for the window to answer: a window that is busy for longer is as good as gone.
constexpr int AnswerTimeoutMs = 5000;
// The longest a label is shown by "quobble status": a line of a terminal holds the figures and one or two of them.
constexpr qsizetype ShownLabelLength = 60;
// Enough of a command line to find its command word in.
constexpr qint64 MaxRecordLabelBytes = 64 * 1024;

// The reply's error as a person reads it: a window that is not there, or what it said.
QString problemOf(const QDBusError& error)
{
    if (error.type() == QDBusError::ServiceUnknown)
        return QStringLiteral("no Quobble window runs in this session");
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
        return QStringLiteral("the Quobble window does not answer");
    return error.message();
}

// Flips the window's switch and says where it is now, as the window's "Waiting" item shows it. A window that does not
// tell (an older Quobble) has switched all the same.
int toggle(TWaiting1Proxy& window)
{
    const QDBusReply<void> reply = window.ToggleWaiting();
    if (!reply.isValid())
        return Failed(QStringLiteral("toggle"), problemOf(reply.error()));
    QDBusMessage get = QDBusMessage::createMethodCall(
        BusServiceName, BusObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << BusInterfaceName << QStringLiteral("SwitchedOn");
    const QDBusReply<QDBusVariant> switchedOn = window.connection().call(get, QDBus::Block, AnswerTimeoutMs);
    if (switchedOn.isValid())
        Print(stdout,
              switchedOn.value().variant().toBool() ? QStringLiteral("waiting: on\n")
                                                    : QStringLiteral("waiting: off\n"));
    return 0;
}

// The label a recorded wait gives: the text of --label, or with "--label -" the standard input (how the shell hooks
// pass a command line, which in the arguments every user of the machine could read).
QString recordLabel(const TCommandLine& command)
{
    if (command.Label != u"-")
        return command.Label;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(input.read(MaxRecordLabelBytes)).trimmed();
}

std::optional<QString> environmentValue(const char* name)
{
    if (const char* value = std::getenv(name))
        return QString::fromLocal8Bit(value);
    return std::nullopt;
}

// The window is told only the cause of what was waited for, never the arguments of a command line.
int record(TWaiting1Proxy& window, const TCommandLine& command, const QString& label)
{
    const QString cause = command.Label == u"-" ? WaitCause(QString(), environmentValue("QUOBBLE_CAUSE"), label)
                                                : WaitCause(label, std::nullopt, QString());
    const QDBusReply<void> reply = window.RecordWait(qulonglong(command.RecordMs), cause);
    if (reply.isValid())
        return 0;
    if (!command.Quiet)
        Failed(QStringLiteral("wait"), problemOf(reply.error()));
    return 1;
}

// Runs talk on the session bus, with its problem said as the command's when there is none. quietly: a shell's hook
// says nothing, as for a window that is not there.
int withWindow(
    const QString& name, bool quietly, int& argc, char** argv, const std::function<int(TWaiting1Proxy& window)>& talk)
{
    QCoreApplication application(argc, argv);
    TSessionBus session;
    if (const QString problem = session.Problem(); !problem.isEmpty())
        return quietly ? 1 : Failed(name, problem + QStringLiteral("; ") + TSessionBus::HowToGetOne());
    TWaiting1Proxy window(BusServiceName, BusObjectPath, session.Connection());
    window.setTimeout(AnswerTimeoutMs);
    return talk(window);
}

} // namespace

QString
StatusLine(quint32 wastedSeconds, quint32 totalSeconds, quint32 percent, bool waiting, const QStringList& labels)
{
    QString line = QStringLiteral("wasted %1, total %2, %3%, ")
                       .arg(FormatHours(wastedSeconds), FormatHours(totalSeconds))
                       .arg(percent);
    if (!waiting)
        return line + QStringLiteral("not waiting");
    line += QStringLiteral("waiting");
    // The labels come from any program of the session: what reaches the terminal is cleaned again, and cut short.
    QStringList named;
    for (const QString& label : labels) {
        QString shown = CleanLabel(label, ShownLabelLength + 1).trimmed();
        if (shown.size() > ShownLabelLength)
            shown = CleanLabel(shown, ShownLabelLength - 1) + QStringLiteral("\u2026");
        if (!shown.isEmpty())
            named << shown;
    }
    return named.isEmpty() ? line : line + QStringLiteral(": ") + named.join(QStringLiteral("; "));
}

int RunWaitCommand(const TCommandLine& line, int& argc, char** argv)
{
    if (!line.Record)
        return RunWait(line, argc, argv);
    // A long line of an editor, a pager or a remote shell is someone working, not waiting: nothing is sent.
    const QString label = recordLabel(line);
    if (!CountsAsWaiting(label, IgnoredCommands(environmentValue("QUOBBLE_IGNORE"))))
        return 0;
    return withWindow(QStringLiteral("wait"), line.Quiet, argc, argv,
                      [&](TWaiting1Proxy& window) { return record(window, line, label); });
}

int RunToggle(const TCommandLine& /*line*/, int& argc, char** argv)
{
    return withWindow(QStringLiteral("toggle"), false, argc, argv, toggle);
}

// The hooks name this very program by its full path, so they work whatever PATH holds when they run.
int RunShellInit(const TCommandLine& line, int& /*argc*/, char** /*argv*/)
{
    const QByteArray path = OwnProgramPath();
    const QByteArray hooks
        = ShellHooks(line.Shell, path.isEmpty() ? QStringLiteral("quobble") : QString::fromLocal8Bit(path));
    if (hooks.isEmpty())
        return Failed(QStringLiteral("shell-init"),
                      QStringLiteral("no hooks for %1 in this copy of Quobble").arg(line.Shell));
    std::fwrite(hooks.constData(), 1, size_t(hooks.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
