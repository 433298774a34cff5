// SPDX-License-Identifier: Unlicense
// StartCommand: vfork and exec with the signals' handling and the descriptors the command inherits; EndLikeTheCommand.
#include "app/CommandStart.h"

#include "app/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The descriptors open now above standard error, ascending.
std::vector<int> openDescriptors()
{
    std::vector<int> descriptors;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > STDERR_FILENO && fd != own)
                descriptors.push_back(static_cast<int>(fd));
        }
        ::closedir(folder);
        std::sort(descriptors.begin(), descriptors.end());
    } else {
        // Without /proc every descriptor there may be is asked after.
        const long most = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = STDERR_FILENO + 1; fd < most; ++fd) {
            if (::fcntl(fd, F_GETFD) >= 0)
                descriptors.push_back(fd);
        }
    }
    return descriptors;
}

// Between vfork and exec the child runs in this process's memory, on its stack, so only async-signal-safe calls are
// made: the descriptors from..to are closed as the command starts (the loop is for kernels older than 5.11).
void closeOnExec(unsigned int from, unsigned int to, int most)
{
    if (from > to || ::close_range(from, to, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    for (unsigned int fd = from; fd <= to && fd < static_cast<unsigned int>(most); ++fd)
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// The child: the signals' handling and mask as this process was given them, the program's own descriptors closed
// and the inherited ones kept, then the command. Why exec failed is left in execError, which the parent shares.
[[noreturn]] void execCommand(const TInheritance& inherited, char* const* arguments, int most, volatile int& execError)
{
    struct sigaction action
    {
    };
    sigemptyset(&action.sa_mask);
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        action.sa_handler = sigismember(&inherited.Ignored, signalNumber) ? SIG_IGN : SIG_DFL;
        // Fails, harmlessly, for SIGKILL, SIGSTOP and the C library's own signals (exec resets those).
        ::sigaction(signalNumber, &action, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &inherited.Mask, nullptr);
    unsigned int from = STDERR_FILENO + 1;
    for (const int fd : inherited.Descriptors) {
        closeOnExec(from, static_cast<unsigned int>(fd) - 1, most);
        from = static_cast<unsigned int>(fd) + 1;
    }
    closeOnExec(from, ~0U, most);
    ::execvp(arguments[0], arguments);
    execError = errno;
    ::_exit(WaitNotFound);
}

} // namespace

TInheritance NoteInheritance()
{
    TInheritance inherited;
    inherited.Descriptors = openDescriptors();
    ::sigprocmask(SIG_SETMASK, nullptr, &inherited.Mask);
    sigemptyset(&inherited.Ignored);
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        struct sigaction action
        {
        };
        if (::sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            sigaddset(&inherited.Ignored, signalNumber);
    }
    return inherited;
}

// Starts the command as the shell would have. vfork rather than fork: nothing of this process (and its Qt) is
// copied for a child that only runs exec, which made most of what starting the command cost. takeSignals sets this
// process's own handling of the signals while they are blocked, before the command starts, so that none reaches it
// with the handling it had before; the other threads block every signal, so this one alone takes them. Returns 0, or
// why the command could not start.
int StartCommand(const TInheritance& inherited,
                 char* const* arguments,
                 pid_t& child,
                 const std::function<void()>& takeSignals)
{
    const int most = static_cast<int>(std::min(::sysconf(_SC_OPEN_MAX), 65536L));
    volatile int execError = 0;
    // No handler of this process may run in the child, on this process's memory.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    // One that came before the command starts does what it does to any process (a Ctrl+C ends quobble wait): it is
    // let in before the handling changes.
    sigset_t waiting;
    ::sigpending(&waiting);
    for (const int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
        if (sigismember(&waiting, signalNumber)) {
            ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
            ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
        }
    }
    takeSignals();
    child = ::vfork();
    if (child == 0)
        execCommand(inherited, arguments, most, execError);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (child < 0)
        return forkError;
    if (execError != 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
        return execError;
    }
    return 0;
}

// This process ends as its command ended: by the same signal, with the default handling. The command may have left
// a core dump; this process has nothing worth one.
void EndLikeTheCommand(int signalNumber)
{
    std::fflush(nullptr);
    rlimit core {};
    ::getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &core);
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
}