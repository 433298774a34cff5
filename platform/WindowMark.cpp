// SPDX-License-Identifier: Unlicense
// TWindowMark: the mark's file, named after a hash of the bus's address, and its lock.
#include "platform/WindowMark.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The mark's file for a bus, in the runtime folder; empty without one. The address is hashed (FNV-1a, the same in
// every process) so that any address gives a short file name.
QByteArray markPath(const QByteArray& busAddress)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/' || busAddress.isEmpty())
        return QByteArray();
    quint64 hash = 14695981039346656037ULL;
    for (const char c : busAddress) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return QByteArray(runtime) + "/quobble-window-" + QByteArray::number(hash, 16) + ".lock";
}

} // namespace

TWindowMark::TWindowMark(const QByteArray& busAddress)
{
    const QByteArray path = markPath(busAddress);
    if (path.isEmpty())
        return;
    FFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(FFd);
        FFd = -1;
    }
}

TWindowMark::~TWindowMark()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TWindowMark::Held(const QByteArray& busAddress)
{
    const QByteArray path = markPath(busAddress);
    if (path.isEmpty())
        return true;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno != ENOENT;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}
