// SPDX-License-Identifier: Unlicense
// Whether an X server or a Wayland compositor answers, asked on its socket before Qt tries, and the sentence when
// none does.
#include "platform/Display.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int ConnectTimeoutMs = 1000;

// Connects to a socket and hangs up at once: enough to know something listens there.
bool answers(int family, const sockaddr* address, socklen_t length)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, address, length) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd waiting {fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::poll(&waiting, 1, ConnectTimeoutMs) == 1
            && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return connected;
}

bool unixSocketAnswers(const QByteArray& path, bool abstract)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
    if (path.isEmpty() || path.size() + offset >= qsizetype(sizeof address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path + offset);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return answers(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool tcpAnswers(const QByteArray& host, int port)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool any = false;
    for (const addrinfo* entry = found; entry && !any; entry = entry->ai_next)
        any = answers(entry->ai_family, entry->ai_addr, entry->ai_addrlen);
    ::freeaddrinfo(found);
    return any;
}

// DISPLAY is [host]:number[.screen]; without a host (or with "unix") the server listens on a local socket.
bool x11Answers(const QByteArray& display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 0 || host.contains(':'))
        return false;
    if (host.isEmpty() || host == "unix") {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(n);
        return unixSocketAnswers(path, true) || unixSocketAnswers(path, false);
    }
    return tcpAnswers(host, 6000 + n);
}

bool waylandAnswers(const QByteArray& name)
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return true; // handed over already connected
    if (name.startsWith('/'))
        return unixSocketAnswers(name, false);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && unixSocketAnswers(runtime + '/' + name, false);
}

QString unreachable(const QStringList& tried)
{
    return QStringLiteral("Quobble could not reach a display (%1): start it from a desktop session, or try it "
                          "with xvfb-run -a quobble.")
        .arg(tried.join(QStringLiteral(" and ")));
}

} // namespace

QString ChooseDisplay()
{
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    const QString noX11 = QStringLiteral("no X server answers at DISPLAY=%1").arg(QString::fromLocal8Bit(x11));
    const QString noWayland
        = QStringLiteral("no Wayland compositor answers at WAYLAND_DISPLAY=%1").arg(QString::fromLocal8Bit(wayland));

    // The user's own choice is kept; only a display it cannot reach is reported.
    if (!chosen.isEmpty()) {
        if (chosen.startsWith("xcb") && !x11Answers(x11))
            return unreachable({noX11});
        if (chosen.startsWith("wayland") && !waylandAnswers(wayland.isEmpty() ? "wayland-0" : wayland))
            return unreachable({noWayland});
        return QString();
    }
    if (x11.isEmpty() && wayland.isEmpty())
        return QStringLiteral("Quobble needs a graphical display: start it from a desktop session, or try it with "
                              "xvfb-run -a quobble.");
    QStringList tried;
    if (!x11.isEmpty()) {
        if (x11Answers(x11)) {
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
            return QString();
        }
        tried << noX11;
    }
    if (!wayland.isEmpty()) {
        if (waylandAnswers(wayland)) {
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("wayland"));
            return QString();
        }
        tried << noWayland;
    }
    return unreachable(tried);
}

// The window's image is tiny; drawing it through X shared memory only adds a round trip to the server before every
// repaint, which doubles the program's wakeups while it idles.
void PreferPlainX11Images()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}

bool PlatformPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}
