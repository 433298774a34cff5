// SPDX-License-Identifier: Unlicense
// bench_lease_client: opens a wait in the session's window for each process id it is given, tied to that process, as
// fast as the window answers, for the leases benchmark.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>
#include <cstdlib>

// Usage: bench_lease_client PID...; exits 0 once the window has taken every wait.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // A caller may hold 64 waits: one connection of its own for each 64.
    constexpr int PerConnection = 64;
    QString connection;
    for (int i = 1; i < argc; ++i) {
        if ((i - 1) % PerConnection == 0) {
            connection = QStringLiteral("leases%1").arg(i);
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.example.Quobble"), QStringLiteral("/org/example/Quobble"),
            QStringLiteral("org.example.Quobble.Waiting1"), QStringLiteral("BeginWait"));
        call << QStringLiteral("process %1").arg(i)
             << QVariantMap {{QStringLiteral("pid"), static_cast<uint>(std::strtoul(argv[i], nullptr, 10))}};
        const QDBusMessage reply = QDBusConnection(connection).call(call);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "bench_lease_client: %s\n", qPrintable(reply.errorMessage()));
            return 1;
        }
    }
    return 0;
}
