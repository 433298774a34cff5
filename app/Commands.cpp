// SPDX-License-Identifier: Unlicense
// The commands: toggle, status and a recorded wait talk to the running window; a wait runs its command; the shell
// hooks; help, version and mistakes.
#include "app/Commands.h"

#include "app/BusNames.h"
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
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// How long a command waits for the window to answer: a window that is busy for longer is as good as gone.
constexpr int AnswerTimeoutMs = 5000;
// The longest a label is shown by "quobble status": a line of a terminal holds the figures and one or two of them.
constexpr qsizetype ShownLabelLength = 60;
// Enough of a command line to find its command word in.
constexpr qint64 MaxRecordLabelBytes = 64 * 1024;

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString noWindow()
{
    return QStringLiteral("no Quobble window runs in this session");
}

int failed(const QString& command, const QString& problem)
{
    print(stderr, QStringLiteral("quobble %1: %2\n").arg(command, problem));
    return 1;
}

// The reply's error as a person reads it: a window that is not there, or what it said.
QString problemOf(const QDBusError& error)
{
    if (error.type() == QDBusError::ServiceUnknown)
        return noWindow();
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
        return failed(QStringLiteral("toggle"), problemOf(reply.error()));
    QDBusMessage get = QDBusMessage::createMethodCall(
        BusServiceName, BusObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << BusInterfaceName << QStringLiteral("SwitchedOn");
    const QDBusReply<QDBusVariant> switchedOn = window.connection().call(get, QDBus::Block, AnswerTimeoutMs);
    if (switchedOn.isValid())
        print(stdout,
              switchedOn.value().variant().toBool() ? QStringLiteral("waiting: on\n")
                                                    : QStringLiteral("waiting: off\n"));
    return 0;
}

int status(const QDBusConnection& bus)
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        BusServiceName, BusObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << BusInterfaceName;
    const QDBusReply<QVariantMap> reply = bus.call(getAll, QDBus::Block, AnswerTimeoutMs);
    if (!reply.isValid())
        return failed(QStringLiteral("status"), problemOf(reply.error()));
    const QVariantMap values = reply.value();
    print(stdout,
          StatusLine(values.value(QStringLiteral("WastedSeconds")).toUInt(),
                     values.value(QStringLiteral("TotalSeconds")).toUInt(),
                     values.value(QStringLiteral("Percent")).toUInt(), values.value(QStringLiteral("Waiting")).toBool(),
                     values.value(QStringLiteral("Labels")).toStringList())
              + u'\n');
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
        failed(QStringLiteral("wait"), problemOf(reply.error()));
    return 1;
}

// The hooks name this very program by its full path, so they work whatever PATH holds when they run.
int shellInit(const QString& shell)
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    QString program = QStringLiteral("quobble");
    if (length > 0 && length < ssize_t(sizeof path))
        program = QString::fromLocal8Bit(path, length);
    // A program replaced since it started (an upgrade) is found where it was.
    program.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
    const QByteArray hooks = ShellHooks(shell, program);
    if (hooks.isEmpty())
        return failed(QStringLiteral("shell-init"),
                      QStringLiteral("no hooks for %1 in this copy of Quobble").arg(shell));
    std::fwrite(hooks.constData(), 1, size_t(hooks.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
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

int RunCommand(const TCommandLine& command, int& argc, char** argv)
{
    switch (command.Kind) {
        case TCommandLine::ckHelp:
        case TCommandLine::ckVersion:
            print(stdout, command.Text);
            return 0;
        case TCommandLine::ckError:
            print(stderr, command.Text);
            return command.ExitCode;
        case TCommandLine::ckShellInit:
            return shellInit(command.Shell);
        case TCommandLine::ckWait:
            return RunWait(command, argc, argv);
        default:
            break;
    }
    // A long line of an editor, a pager or a remote shell is someone working, not waiting: nothing is sent.
    QString label;
    if (command.Kind == TCommandLine::ckRecord) {
        label = recordLabel(command);
        if (!CountsAsWaiting(label, IgnoredCommands(environmentValue("QUOBBLE_IGNORE"))))
            return 0;
    }

    QCoreApplication application(argc, argv);
    TSessionBus session;
    const QDBusConnection bus = session.Connection();
    const QString name = command.Kind == TCommandLine::ckToggle ? QStringLiteral("toggle")
        : command.Kind == TCommandLine::ckStatus                ? QStringLiteral("status")
                                                                : QStringLiteral("wait");
    if (const QString problem = session.Problem(); !problem.isEmpty()) {
        // A shell's hook says nothing, as for a window that is not there.
        if (command.Kind == TCommandLine::ckRecord && command.Quiet)
            return 1;
        return failed(name, problem + QStringLiteral("; ") + TSessionBus::HowToGetOne());
    }
    TWaiting1Proxy window(BusServiceName, BusObjectPath, bus);
    window.setTimeout(AnswerTimeoutMs);
    switch (command.Kind) {
        case TCommandLine::ckToggle:
            return toggle(window);
        case TCommandLine::ckStatus:
            return status(bus);
        case TCommandLine::ckRecord:
            return record(window, command, label);
        default:
            return failed(name, QStringLiteral("this command is not built into this copy of Quobble"));
    }
}
