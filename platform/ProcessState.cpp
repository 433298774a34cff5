// SPDX-License-Identifier: Unlicense
// ReadProcessState and ProcessOfThread: /proc/PID/stat and /proc/PID/status read with plain system calls, as they are
// read once a second for every process that holds a wait.
#include "platform/ProcessState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A small file of /proc, whole; empty when it cannot be read.
QByteArray readProcFile(qint64 pid, const char* name)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + '/' + name;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes(4096, Qt::Uninitialized);
    qsizetype length = 0;
    for (ssize_t got = 0; length < bytes.size(); length += got) {
        got = ::read(fd, bytes.data() + length, size_t(bytes.size() - length));
        if (got <= 0)
            break;
    }
    ::close(fd);
    bytes.truncate(length);
    return bytes;
}

} // namespace

namespace {

// "PID (name) S ppid ...": the name may hold spaces and parentheses, so the fields are counted from the last ')'.
TProcessState parseStat(QByteArrayView stat)
{
    TProcessState state;
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0 || end + 3 >= stat.size())
        return state;
    // The state is the third field of the line, the start time the twenty-second.
    const char letter = stat[end + 2];
    qsizetype at = end + 2;
    for (int field = 3; field < 22 && at >= 0; ++field)
        at = stat.indexOf(' ', at + 1);
    if (at < 0)
        return state;
    quint64 startTime = 0;
    qsizetype digits = 0;
    for (++at; at < stat.size() && stat[at] >= '0' && stat[at] <= '9'; ++at, ++digits)
        startTime = startTime * 10 + quint64(stat[at] - '0');
    state.StartTime = startTime;
    state.Exists = digits > 0 && letter != 'Z' && letter != 'X' && letter != 'x';
    state.Stopped = state.Exists && (letter == 'T' || letter == 't');
    return state;
}

} // namespace

TProcessState ReadProcessState(qint64 pid)
{
    return pid > 0 ? parseStat(readProcFile(pid, "stat")) : TProcessState();
}

int OpenProcessState(qint64 pid)
{
    if (pid <= 0)
        return -1;
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}

TProcessState ReadProcessStateAt(int statFd)
{
    // The line is a few hundred bytes: fields of numbers and a name of sixteen characters at most.
    char line[2048];
    const ssize_t got = ::pread(statFd, line, sizeof line, 0);
    return got > 0 ? parseStat(QByteArrayView(line, got)) : TProcessState();
}

qint64 ProcessOfThread(qint64 id)
{
    if (id <= 0)
        return 0;
    // /proc/ID exists for every thread, though only processes are listed in /proc.
    const QByteArray status = readProcFile(id, "status");
    const qsizetype line = status.startsWith("Tgid:") ? 0 : status.indexOf("\nTgid:");
    if (line < 0)
        return 0;
    const qsizetype from = status.indexOf(':', line) + 1;
    const qsizetype to = status.indexOf('\n', from);
    return status.mid(from, to < 0 ? -1 : to - from).trimmed().toLongLong();
}
