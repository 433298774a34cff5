// SPDX-License-Identifier: Unlicense
// ShellOpen: the address read as a URL (or a local path), handed to QDesktopServices or to an opener program run
// without a shell, whose end or first second is the answer.
#include "platform/ShellOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

QString& openerProgram()
{
    static QString program;
    return program;
}

// Why the opener failed, for the failure being reported now.
QString& lastFailure()
{
    static QString reason;
    return reason;
}

// A scheme of two or more characters; a single letter before the colon would be a Windows drive.
bool startsWithScheme(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(address).hasMatch();
}

// What an opener's exit status means, where it said nothing itself: xdg-open's own statuses.
QString statusMeaning(const QString& opener, int status)
{
    switch (status) {
        case 1:
            return QStringLiteral("%1 found an error in its command line").arg(opener);
        case 2:
            return QStringLiteral("%1 found no such file").arg(opener);
        case 3:
            return QStringLiteral("%1 found no program to open it with").arg(opener);
        case 4:
            return QStringLiteral("%1 could not open it").arg(opener);
        default:
            return QStringLiteral("%1 ended with status %2").arg(opener).arg(status);
    }
}

// The last line with something on it, as text a message box can show.
QString lastLine(const QByteArray& output)
{
    const QList<QByteArray> lines = output.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QString text = QString::fromLocal8Bit(*line).trimmed();
        if (text.isEmpty())
            continue;
        for (QChar& c : text) {
            if (c.isNull() || c.category() == QChar::Other_Control)
                c = u' ';
        }
        constexpr int MaxReasonLength = 300;
        return text.left(MaxReasonLength);
    }
    return QString();
}

// One run of the opener. Its end, or its first OpenerPatienceMs, is the answer. Its error output is read to its end,
// which may be long after the answer: a browser it started writes there for as long as it runs, and must never find
// the pipe full or closed. The process is never killed: it is the user's browser, or on its way to it.
class TOpenerRun : public QObject
{
public:
    TOpenerRun(
        const QString& opener, pid_t pid, int processFd, int errorFd, QObject* context, std::function<void(int)> done)
        : QObject(QCoreApplication::instance())
        , FOpener(opener)
        , FPid(pid)
        , FProcessFd(processFd)
        , FErrorFd(errorFd)
        , FContext(context)
        , FHasContext(context != nullptr)
        , FDone(std::move(done))
    {
        FErrors = new QSocketNotifier(FErrorFd, QSocketNotifier::Read, this);
        connect(FErrors, &QSocketNotifier::activated, this, &TOpenerRun::readErrors);
        FEnd = new QSocketNotifier(FProcessFd, QSocketNotifier::Read, this);
        connect(FEnd, &QSocketNotifier::activated, this, &TOpenerRun::processEnded);
        QTimer::singleShot(OpenerPatienceMs, this, [this] { answer(ShellOpenSucceeded, QString()); });
    }

    ~TOpenerRun() override
    {
        // At the program's end a browser may still hold the pipe; it is left to run as it is.
        closeErrors();
        if (FProcessFd >= 0)
            ::close(FProcessFd);
    }

    TOpenerRun(const TOpenerRun&) = delete;
    TOpenerRun& operator=(const TOpenerRun&) = delete;

private:
    void readErrors()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(FErrorFd, buffer, sizeof buffer);
            if (count > 0) {
                constexpr qsizetype KeptTail = 8192;
                FErrorTail.append(buffer, count);
                if (FErrorTail.size() > KeptTail)
                    FErrorTail.remove(0, FErrorTail.size() - KeptTail);
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count == 0 || errno != EAGAIN)
                closeErrors();
            break;
        }
        finishIfDone();
    }

    void processEnded()
    {
        siginfo_t info {};
        if (::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0)
            return;
        FEnd->setEnabled(false);
        ::close(FProcessFd);
        FProcessFd = -1;
        // What it wrote before it ended is in the pipe now, read or not.
        if (FErrorFd >= 0)
            readErrors();
        if (info.si_code == CLD_EXITED && info.si_status == 0) {
            answer(ShellOpenSucceeded, QString());
        } else {
            QString reason = lastLine(FErrorTail);
            if (reason.isEmpty()) {
                reason = info.si_code == CLD_EXITED ? statusMeaning(FOpener, info.si_status)
                                                    : QStringLiteral("%1 was ended by signal %2 (%3)")
                                                          .arg(FOpener)
                                                          .arg(info.si_status)
                                                          .arg(QString::fromLocal8Bit(::strsignal(info.si_status)));
            }
            answer(ShellOpenFailed, reason);
        }
        finishIfDone();
    }

    void answer(int result, const QString& reason)
    {
        if (FAnswered)
            return;
        FAnswered = true;
        if (FHasContext && !FContext)
            return;
        lastFailure() = reason;
        const std::function<void(int)> done = std::move(FDone);
        done(result);
    }

    void closeErrors()
    {
        if (FErrorFd < 0)
            return;
        FErrors->setEnabled(false);
        ::close(FErrorFd);
        FErrorFd = -1;
    }

    void finishIfDone()
    {
        if (FAnswered && FProcessFd < 0 && FErrorFd < 0)
            deleteLater();
    }

    QString FOpener;
    pid_t FPid;
    int FProcessFd;
    int FErrorFd;
    QSocketNotifier* FErrors = nullptr;
    QSocketNotifier* FEnd = nullptr;
    QPointer<QObject> FContext;
    bool FHasContext;
    std::function<void(int)> FDone;
    QByteArray FErrorTail;
    bool FAnswered = false;
};

// Starts the opener with the address as its one argument: input and output from and to nowhere, the error output
// into a pipe, the signals as a new program has them, and a session of its own, so the terminal Quobble was started
// from neither shows what it writes nor takes it (and the browser it starts) along when it closes. Returns the
// process's id, or the errno of the failure.
int startOpener(const QString& opener, const QByteArray& address, int errorWriteFd, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (int error = ::posix_spawn_file_actions_init(&actions); error != 0)
        return error;
    if (int error = ::posix_spawnattr_init(&attributes); error != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, errorWriteFd, STDERR_FILENO);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    const QByteArray program = QFile::encodeName(opener);
    QByteArray argument = address;
    char* arguments[] = {const_cast<char*>(program.constData()), argument.data(), nullptr};
    const int error = ::posix_spawnp(&pid, program.constData(), &actions, &attributes, arguments, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
}

int openWithDesktopServices(const QUrl& url)
{
    return QDesktopServices::openUrl(url) ? ShellOpenSucceeded : ShellOpenNoAssociation;
}

} // namespace

void UseOpener(const QString& program)
{
    openerProgram() = program;
}

void ShellOpen(const QString& address, QObject* context, std::function<void(int result)> done)
{
    if (address.trimmed().isEmpty()) {
        done(ShellOpenNotFound);
        return;
    }
    // Tolerant parsing keeps the address as written ("?subject=About Quobble" stays the query, the space becomes
    // %20). Only a text without a scheme is a path, taken relative to the working directory.
    const QUrl url = startsWithScheme(address)
        ? QUrl(address, QUrl::TolerantMode)
        : QUrl::fromUserInput(address, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (!url.isValid()) {
        done(ShellOpenNotFound);
        return;
    }
    const QString opener = openerProgram();
    if (opener.isEmpty()) {
        done(openWithDesktopServices(url));
        return;
    }

    // The encoded URL begins with its scheme, so the opener can never take it for an option of its own.
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        lastFailure() = QString::fromLocal8Bit(std::strerror(errno));
        done(ShellOpenFailed);
        return;
    }
    pid_t pid = 0;
    const int error = startOpener(opener, url.toEncoded(), errorPipe[1], pid);
    ::close(errorPipe[1]);
    if (error != 0) {
        ::close(errorPipe[0]);
        if (error == ENOENT) {
            done(ShellOpenNoAssociation);
        } else {
            lastFailure() = QStringLiteral("%1 cannot be run: %2")
                                .arg(QFileInfo(opener).fileName(), QString::fromLocal8Bit(std::strerror(error)));
            done(ShellOpenFailed);
        }
        return;
    }
    ::fcntl(errorPipe[0], F_SETFL, ::fcntl(errorPipe[0], F_GETFL) | O_NONBLOCK);
    const int processFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (processFd < 0) {
        // Without a way to watch it end, the opener that did start is taken at its word.
        ::close(errorPipe[0]);
        done(ShellOpenSucceeded);
        return;
    }
    new TOpenerRun(QFileInfo(opener).fileName(), pid, processFd, errorPipe[0], context, std::move(done));
}

QString ShellOpenFailure(const QString& address, int result)
{
    QString why;
    switch (result) {
        case ShellOpenNotFound:
            why = QStringLiteral("it is not an address the desktop can open");
            break;
        case ShellOpenFailed:
            why = lastFailure();
            break;
        default:
            why = QStringLiteral("the desktop has no program for it (links and folders are opened with xdg-open, "
                                 "from the package xdg-utils)");
            break;
    }
    return QStringLiteral("Unable to open %1: %2").arg(address, why);
}
