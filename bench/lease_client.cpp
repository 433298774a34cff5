// SPDX-License-Identifier: Unlicense
// bench_lease_client: opens waits in the session's window as fast as it answers, for the leases benchmark: one tied to
// each process id it is given, or 64 tied to each of many connections of its own, held until it is killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A caller may hold 64 waits.
constexpr int PerConnection = 64;

bool beginWait(const QString& connection, const QString& label, const QVariantMap& options)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.example.Quobble"), QStringLiteral("/org/example/Quobble"),
                                         QStringLiteral("org.example.Quobble.Waiting1"), QStringLiteral("BeginWait"));
    call << label << options;
    const QDBusMessage reply = QDBusConnection(connection).call(call);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    std::fprintf(stderr, "bench_lease_client: %s\n", qPrintable(reply.errorMessage()));
    return false;
}

} // namespace

// Usage: bench_lease_client PID...       exits 0 once the window has taken every wait
//        bench_lease_client --hold=N     opens 64 waits on each of N connections, says "holding", waits to be killed
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 2 && std::strncmp(argv[1], "--hold=", 7) == 0) {
        const int connections = std::atoi(argv[1] + 7);
        for (int c = 0; c < connections; ++c) {
            const QString connection = QStringLiteral("held%1").arg(c);
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
            for (int i = 0; i < PerConnection; ++i) {
                if (!beginWait(connection, QStringLiteral("held %1.%2").arg(c).arg(i), {}))
                    return 1;
            }
        }
        std::printf("holding\n");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    QString connection;
    for (int i = 1; i < argc; ++i) {
        if ((i - 1) % PerConnection == 0) {
            connection = QStringLiteral("leases%1").arg(i);
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
        }
        const QVariantMap tied {{QStringLiteral("pid"), static_cast<uint>(std::strtoul(argv[i], nullptr, 10))}};
        if (!beginWait(connection, QStringLiteral("process %1").arg(i), tied))
            return 1;
    }
    return 0;
}
