// SPDX-License-Identifier: Unlicense
// TSessionBus: the address looked up, the environment pinned to it while the connection is made, and what to say
// without one.
#include "app/SessionBus.h"

#include <QDBusError>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const AddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// An address of a kind no D-Bus library knows: a connection to it fails at once, and nothing is started for it.
const QByteArray Nowhere = QByteArrayLiteral("disabled:");

// A path in a D-Bus address: bytes other than these are written as %XX.
QByteArray escapedPath(const QByteArray& path)
{
    QByteArray escaped;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || QByteArrayView("-_/.*").contains(c))
            escaped += c;
        else
            escaped += '%' + QByteArray::number(byte, 16).rightJustified(2, '0');
    }
    return escaped;
}

} // namespace

QByteArray SessionBusAddress()
{
    if (const char* address = std::getenv(AddressVariable); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return QByteArray();
    const QByteArray path = QByteArray(runtime) + "/bus";
    struct stat status
    {
    };
    if (::stat(path.constData(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::getuid())
        return QByteArray();
    return "unix:path=" + escapedPath(path);
}

TSessionBus::TSessionBus() : FAddress(SessionBusAddress())
{
    const char* earlier = std::getenv(AddressVariable);
    const QByteArray pinned = FAddress.isEmpty() ? Nowhere : FAddress;
    if (earlier && pinned == earlier)
        return;
    if (earlier)
        FEarlier = QByteArray(earlier);
    FChanged = true;
    qputenv(AddressVariable, pinned);
}

TSessionBus::~TSessionBus()
{
    restore();
}

void TSessionBus::restore()
{
    if (!std::exchange(FChanged, false))
        return;
    if (FEarlier)
        qputenv(AddressVariable, *FEarlier);
    else
        qunsetenv(AddressVariable);
}

QDBusConnection TSessionBus::Connection()
{
    if (!FConnection) {
        FConnection = QDBusConnection::sessionBus();
        restore();
    }
    return *FConnection;
}

QString TSessionBus::Problem()
{
    if (Connection().isConnected())
        return QString();
    if (FAddress.isEmpty())
        return QStringLiteral("there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set and XDG_RUNTIME_DIR holds "
                              "none)");
    return QStringLiteral("the session bus at %1 cannot be reached (%2)")
        .arg(QString::fromLocal8Bit(FAddress), Connection().lastError().message());
}

QString TSessionBus::HowToGetOne()
{
    return QStringLiteral("run it in your desktop session, or run the window and the commands under one "
                          "dbus-run-session");
}
