// SPDX-License-Identifier: Unlicense
// RunWait: the command started with vfork and exec, followed through its stops with waitpid, and the window's wait
// held over the session bus while it runs.
#include "app/WaitCommand.h"

#include "app/BusNames.h"
#include "app/CommandOutput.h"
#include "app/CommandStart.h"
#include "app/SessionBus.h"
#include "core/Cause.h"
#include "platform/SignalWatcher.h"
#include "waiting1proxy.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The longest the window may take to end the wait before this process stops with its command: a job that is
// stopped must not hang on a window that does not answer.
constexpr int EndTimeoutMs = 1000;
// A window that takes longer than this to open a wait is as good as gone.
constexpr int BeginTimeoutMs = 10000;
// The longest the command's start waits for the window to open the wait.
constexpr int BeginBeforeStartMs = 200;

// Says what went wrong as the command's own line on standard error.
void say(const QString& text)
{
    Failed(QStringLiteral("wait"), text);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The wait this command holds in the window, over the session bus. The calls are asynchronous; only the command's
// start (for BeginBeforeStartMs) and this process's stop (for EndTimeoutMs) wait for the window's answer, so a
// window that hangs never holds the command up for long. A window that starts, or starts again, while the command
// runs takes the wait from then on; the window ends the wait by itself when this process leaves the bus.
class TWindowWait
{
public:
    TWindowWait(TSessionBus& session, const QString& label, bool quiet)
        : FLabel(label), FQuiet(quiet), FWindow(BusServiceName, BusObjectPath, session.Connection())
    {
        const QDBusConnection bus = session.Connection();
        if (const QString problem = session.Problem(); !problem.isEmpty()) {
            FRefused = true;
            tell(problem + QStringLiteral(", so the command runs uncounted; ") + TSessionBus::HowToGetOne());
            return;
        }
        auto* owners
            = new QDBusServiceWatcher(BusServiceName, bus, QDBusServiceWatcher::WatchForOwnerChange, &FContext);
        QObject::connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, &FContext,
                         [this](const QString&, const QString&, const QString& owner) { ownerChanged(owner); });
        // The interface asked the bus for the name's owner as it was made.
        if (!FWindow.isValid()) {
            FRefused = true;
            tell(QStringLiteral("no Quobble window runs in this session; the command is counted if one starts"));
        }
    }

    // Whether the command runs now (and is not stopped).
    void SetWanted(bool wanted)
    {
        FWanted = wanted;
        update();
    }

    // Waits, for timeoutMs at most, until the window has opened the wait it was asked for. The window stamps a
    // wait when the call reaches it: opened before the command starts, it counts the whole run however busy the
    // window is, and a wait of 3 s never reads 2 s. A window slower than that is not waited for.
    void AwaitBegin(int timeoutMs)
    {
        if (!FBegin)
            return;
        QEventLoop loop;
        QObject::connect(FBegin, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Ends the wait before this process stops, waiting for the window to answer (for EndTimeoutMs at most for a wait
    // being opened, and as long again to end it). A wait the window opens later still is ended when it answers.
    void EndNow()
    {
        FWanted = false;
        AwaitBegin(EndTimeoutMs);
        if (FCookie != 0) {
            FWindow.setTimeout(EndTimeoutMs);
            FWindow.EndWait(FCookie).waitForFinished();
            FCookie = 0;
        }
    }

private:
    void update()
    {
        if (FBegin)
            return; // the answer calls again
        if (!FWanted && FCookie != 0) {
            FWindow.EndWait(FCookie);
            FCookie = 0;
        } else if (FWanted && FCookie == 0 && !FRefused) {
            FWindow.setTimeout(BeginTimeoutMs);
            FBegin = new QDBusPendingCallWatcher(FWindow.BeginWait(FLabel, {}), &FContext);
            FBeginChanges = FOwnerChanges;
            QObject::connect(FBegin, &QDBusPendingCallWatcher::finished, &FContext, [this] { begun(); });
        }
    }

    void begun()
    {
        if (!FBegin)
            return;
        QDBusPendingCallWatcher* call = std::exchange(FBegin, nullptr);
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        const bool windowChanged = FBeginChanges != FOwnerChanges;
        if (reply.isError()) {
            // A window that started while the call was under way is asked again.
            if (!windowChanged || FOwner.isEmpty()) {
                FRefused = true;
                tell(reply.error().type() == QDBusError::ServiceUnknown
                         ? QStringLiteral("no Quobble window runs in this session; the command is counted if one "
                                          "starts")
                         : QStringLiteral("the Quobble window does not count the command: %1")
                               .arg(reply.error().message()));
            }
        } else if (!windowChanged || reply.reply().service() == FOwner) {
            FCookie = reply.value();
            FHeldBy = reply.reply().service();
        }
        update();
    }

    // The window that holds the name changed: a lease held with the one before went with it.
    void ownerChanged(const QString& owner)
    {
        ++FOwnerChanges;
        FOwner = owner;
        if (FHeldBy != owner)
            FCookie = 0;
        FRefused = owner.isEmpty();
        update();
    }

    // Said once, and not at all with --quiet: the command's own output matters more.
    void tell(const QString& problem)
    {
        if (FQuiet || FTold)
            return;
        FTold = true;
        say(problem);
    }

    QString FLabel;
    bool FQuiet;
    QObject FContext; // owns the watchers and the calls under way
    TWaiting1Proxy FWindow;
    bool FWanted = false;
    bool FRefused = false; // no window, or it refused: asked again when a window takes the name
    bool FTold = false;
    uint FCookie = 0; // the wait held, 0 for none
    QString FHeldBy; // the unique name of the window that holds it
    QString FOwner; // the name's owner as last announced
    int FOwnerChanges = 0;
    int FBeginChanges = 0;
    QDBusPendingCallWatcher* FBegin = nullptr; // the BeginWait under way
};

// The command's process, followed through its stops and continues to its end. This process stops when the command
// stops and goes on with it, so the shell sees the job as it is.
class TCommandRun
{
public:
    TCommandRun(pid_t child, TWindowWait& wait) : FChild(child), FWait(wait) { }

    bool Ended() const { return FEnded; }
    int Status() const { return FStatus; }

    void Caught(int signalNumber)
    {
        switch (signalNumber) {
            case SIGCHLD:
            case SIGCONT:
                follow();
                break;
            case SIGTERM:
            case SIGHUP:
                ::kill(FChild, signalNumber);
                break;
            default:
                break;
        }
    }

private:
    // Reads every change of the command's state; false once it has ended.
    bool readChanges()
    {
        int status = 0;
        while (!FEnded && ::waitpid(FChild, &status, WNOHANG | WUNTRACED | WCONTINUED) == FChild) {
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                FEnded = true;
                FStatus = status;
                QCoreApplication::exit();
            } else {
                FStopSignal = WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
            }
        }
        return !FEnded;
    }

    void follow()
    {
        if (!readChanges())
            return;
        if (FStopSignal != 0) {
            // Ctrl+Z, or a read from the terminal in the background: the wait ends before the job stops, and this
            // process stops as the command did (in an orphaned process group the terminal's stops do nothing).
            FWait.EndNow();
            struct sigaction stop
            {
            };
            stop.sa_handler = SIG_DFL;
            sigemptyset(&stop.sa_mask);
            struct sigaction before
            {
            };
            ::sigaction(FStopSignal, &stop, &before);
            ::raise(FStopSignal);
            ::sigaction(FStopSignal, &before, nullptr);
            if (!readChanges())
                return;
        }
        FWait.SetWanted(FStopSignal == 0);
    }

    pid_t FChild;
    TWindowWait& FWait;
    bool FEnded = false;
    int FStatus = 0;
    int FStopSignal = 0; // the signal the command is stopped by, 0 while it runs
};

} // namespace

int RunWait(const TCommandLine& command, int& argc, char** argv)
{
    const TInheritance inherited = NoteInheritance();
    // The command's words are the last of the arguments, and it gets them byte for byte as they came: a name that is
    // not valid text is still the name of a file. Taken before the application object may rearrange argv.
    const auto count = std::min<qsizetype>(command.Command.size(), argc);
    std::vector<char*> arguments(argv + argc - count, argv + argc);
    arguments.push_back(nullptr);

    // The threads Qt starts (the bus's) block every signal: a signal sent to this process is taken by this thread,
    // the one that holds signals off while the command starts, never by another with the handling of before.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    QCoreApplication application(argc, argv);
    // Made before the command starts: the command gets the environment as it came.
    TSessionBus session;
    const QStringList& words = command.Command;
    // The window is told the cause alone: the arguments may hold a password.
    const char* causeSetting = std::getenv("QUOBBLE_CAUSE");
    TWindowWait wait(
        session,
        WaitCause(command.Label,
                  causeSetting ? std::optional<QString>(QString::fromLocal8Bit(causeSetting)) : std::nullopt,
                  ShellLine(words)),
        command.Quiet);
    ::pthread_sigmask(SIG_SETMASK, &inherited.Mask, nullptr);
    wait.SetWanted(true);
    wait.AwaitBegin(BeginBeforeStartMs);

    // Until the command starts a signal does to this process what it does to any: Ctrl+C before then ends the wait
    // instead of being lost. From the start on, the terminal sends Ctrl+C, Ctrl+\ and Ctrl+Z to the command as well:
    // what they do to it decides, and this process follows the command. The terminal's stops of a background job
    // (a read, or a write under "stty tostop") stop the command, which this process follows too; it never stops by
    // them itself, before it has ended its wait. Its own line on standard error is written as the shell writes its
    // job reports, whatever tostop says.
    std::unique_ptr<TSignalWatcher> signalWatcher;
    const auto takeSignals = [&signalWatcher] {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (const int signalNumber : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU})
            ::sigaction(signalNumber, &ignore, nullptr);
        signalWatcher = std::make_unique<TSignalWatcher>(QList<int> {SIGCHLD, SIGCONT, SIGTERM, SIGHUP});
    };
    pid_t child = 0;
    if (const int error = StartCommand(inherited, arguments.data(), child, takeSignals); error != 0) {
        const QString& name = words.first();
        if (error == ENOENT) {
            say(name + QStringLiteral(": ")
                + (name.contains(u'/') ? errorText(error) : QStringLiteral("command not found")));
            return WaitNotFound;
        }
        say(name + QStringLiteral(": ") + errorText(error));
        return WaitCannotRun;
    }

    TCommandRun run(child, wait);
    QObject::connect(signalWatcher.get(), &TSignalWatcher::Caught, signalWatcher.get(),
                     [&run](int signalNumber) { run.Caught(signalNumber); });
    // The command may have ended or stopped already.
    run.Caught(SIGCHLD);
    if (!run.Ended())
        QCoreApplication::exec();
    if (WIFSIGNALED(run.Status())) {
        EndLikeTheCommand(WTERMSIG(run.Status()));
        return 128 + WTERMSIG(run.Status());
    }
    // The shell waits for this process: nothing of it needs taking down (leaving the bus ends the wait), and
    // taking Qt down took as long as starting the command.
    std::fflush(nullptr);
    ::_exit(WEXITSTATUS(run.Status()));
}
