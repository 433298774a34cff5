// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that talk to the running window: toggle, status and a recorded wait; help, version and mistakes.
#include "app/Commands.h"

#include "app/WaitService.h"
#include "core/Counting.h"
#include "waiting1proxy.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <cstdio>

namespace {

// How long a command waits for the window to answer: a window that is busy for longer is as good as gone.
constexpr int AnswerTimeoutMs = 5000;

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// What to say when the window cannot be asked; empty when it can.
QString unreachable(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return QStringLiteral("there is no session bus to reach a Quobble window through");
    return QString();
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

int toggle(TWaiting1Proxy& window)
{
    const QDBusReply<void> reply = window.ToggleWaiting();
    return reply.isValid() ? 0 : failed(QStringLiteral("toggle"), problemOf(reply.error()));
}

int status(const QDBusConnection& bus)
{
    QDBusMessage getAll
        = QDBusMessage::createMethodCall(TWaitService::ServiceName, TWaitService::ObjectPath,
                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << TWaitService::InterfaceName;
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

int record(TWaiting1Proxy& window, const TCommandLine& command)
{
    const QDBusReply<void> reply = window.RecordWait(qulonglong(command.RecordMs), command.Label);
    if (reply.isValid())
        return 0;
    if (!command.Quiet)
        failed(QStringLiteral("wait"), problemOf(reply.error()));
    return 1;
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
    QStringList named;
    for (const QString& label : labels) {
        if (!label.trimmed().isEmpty())
            named << label.trimmed();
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
        default:
            break;
    }

    QCoreApplication application(argc, argv);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = command.Kind == TCommandLine::ckToggle ? QStringLiteral("toggle")
        : command.Kind == TCommandLine::ckStatus                ? QStringLiteral("status")
                                                                : QStringLiteral("wait");
    if (const QString problem = unreachable(bus); !problem.isEmpty())
        return failed(name, problem);
    TWaiting1Proxy window(TWaitService::ServiceName, TWaitService::ObjectPath, bus);
    window.setTimeout(AnswerTimeoutMs);
    switch (command.Kind) {
        case TCommandLine::ckToggle:
            return toggle(window);
        case TCommandLine::ckStatus:
            return status(bus);
        case TCommandLine::ckRecord:
            return record(window, command);
        default:
            return failed(name, QStringLiteral("this command is not built into this copy of Quobble yet"));
    }
}
