// SPDX-License-Identifier: Unlicense
// TWaitService: leases on the window's waiting, their ends, the processes they depend on, the properties and their
// change signal.
#include "app/WaitService.h"

#include "app/BusNames.h"
#include "applicationadaptor.h"
#include "core/Cause.h"
#include "core/LabelText.h"
#include "platform/ProcessState.h"
#include "waiting1adaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString TooManyWaits = QStringLiteral("org.example.Quobble.Error.TooManyWaits");
const QString PidOption = QStringLiteral("pid");

bool isIntegral(const QVariant& value)
{
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

// What a value a caller sent is, in the words of the bus's types rather than the program's.
QString busTypeOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return QStringLiteral("a variant (v)");
    const QByteArray signature = QDBusMetaType::typeToSignature(value.metaType());
    if (signature == "s")
        return QStringLiteral("a string (s)");
    if (signature == "b")
        return QStringLiteral("a boolean (b)");
    if (signature == "d")
        return QStringLiteral("a double (d)");
    if (signature == "o" || signature == "g")
        return QStringLiteral("a path or signature (%1)").arg(QString::fromLatin1(signature));
    if (signature == "h")
        return QStringLiteral("a file descriptor (h)");
    if (signature.startsWith("a{"))
        return QStringLiteral("a dictionary (%1)").arg(QString::fromLatin1(signature));
    if (signature.startsWith('a'))
        return QStringLiteral("an array (%1)").arg(QString::fromLatin1(signature));
    if (signature.startsWith('('))
        return QStringLiteral("a structure (%1)").arg(QString::fromLatin1(signature));
    return signature.isEmpty() ? QStringLiteral("a value of another type")
                               : QStringLiteral("a value of type %1").arg(QString::fromLatin1(signature));
}

} // namespace

const QString TWaitService::ServiceName = BusServiceName;
const QString TWaitService::ObjectPath = BusObjectPath;
const QString TWaitService::InterfaceName = BusInterfaceName;

TWaitService::TWaitService(TWaitingSession& session, const QDBusConnection& connection)
    : FSession(session), FConnection(connection), FLeaving(new QDBusServiceWatcher(this))
{
    new TWaiting1Adaptor(this);
    new TApplicationAdaptor(this);
    FLeaving->setConnection(FConnection);
    FLeaving->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(FLeaving, &QDBusServiceWatcher::serviceUnregistered, this, &TWaitService::callerLeft);
    connect(&FSession, &TWaitingSession::Ticking, this, &TWaitService::sessionTicking);
    connect(&FSession, &TWaitingSession::Ticked, this, &TWaitService::sessionTicked);
    connect(&FSession, &TWaitingSession::WaitsExpired, this, &TWaitService::waitsExpired);
}

TWaitService::~TWaitService()
{
    for (const auto& [cookie, lease] : FLeases) {
        if (lease.ProcessFd >= 0)
            ::close(lease.ProcessFd);
        if (lease.StateFd >= 0)
            ::close(lease.StateFd);
    }
    if (FRegistered) {
        FConnection.unregisterService(ServiceName);
        FConnection.unregisterObject(ObjectPath);
    }
}

bool TWaitService::Register()
{
    if (!FConnection.isConnected() || !FConnection.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    // The object is served before the name is taken, so no call that finds the name finds no object.
    if (!FConnection.registerService(ServiceName)) {
        FConnection.unregisterObject(ObjectPath);
        return false;
    }
    FRegistered = true;
    FSignalled = FSession.Snapshot();
    return true;
}

QString TWaitService::CleanLabel(const QString& label)
{
    return ::CleanLabel(label, MaxLabelLength);
}

uint TWaitService::BeginWait(const QString& label, const QVariantMap& options)
{
    const QString caller = calledFromDBus() ? message().service() : QString();
    if (const auto known = FCallers.constFind(caller);
        known != FCallers.constEnd() && known->Open >= MaxWaitsPerCaller) {
        sendErrorReply(TooManyWaits,
                       QStringLiteral("This caller already holds %1 open waits, the most one may hold; end one first")
                           .arg(MaxWaitsPerCaller));
        return 0;
    }
    for (auto option = options.cbegin(); option != options.cend(); ++option) {
        if (option.key() != PidOption) {
            sendErrorReply(InvalidArgs,
                           QStringLiteral("Unknown option '%1': the only option is 'pid'").arg(option.key()));
            return 0;
        }
    }
    TLease lease;
    lease.Caller = caller;
    if (options.contains(PidOption)) {
        if (FProcessLeases.size() >= MaxProcessWaits) {
            sendErrorReply(TooManyWaits,
                           QStringLiteral("The window already holds %1 waits tied to processes, the most it holds; end "
                                          "one first, or tie the wait to your connection instead of a process")
                               .arg(MaxProcessWaits));
            return 0;
        }
        QString problem;
        lease.ProcessFd = openProcess(options.value(PidOption), problem);
        if (lease.ProcessFd < 0) {
            sendErrorReply(InvalidArgs, problem);
            return 0;
        }
        lease.Process.Pid = options.value(PidOption).toLongLong();
        lease.StateFd = OpenProcessState(lease.Process.Pid);
    }

    uint cookie = FNextCookie++;
    if (cookie == 0)
        cookie = FNextCookie++;
    lease.Source = FSession.BeginWait(CleanLabel(label));
    if (lease.ProcessFd >= 0) {
        lease.ProcessEnd = new QSocketNotifier(lease.ProcessFd, QSocketNotifier::Read, this);
        connect(lease.ProcessEnd, &QSocketNotifier::activated, this, [this, cookie] { endLease(cookie, true); });
        FProcessLeases.insert(cookie);
    }
    FCookies.insert(lease.Source, cookie);
    const bool tied = lease.ProcessFd < 0 && !caller.isEmpty();
    auto& entry = FLeases.emplace(cookie, std::move(lease)).first->second;
    if (caller.isEmpty())
        return cookie;
    TCaller& opener = FCallers[caller];
    ++opener.Open;
    if (!tied)
        return cookie;
    // A wait tied to a process outlives its caller's connection (a one-shot call names the process that waits); any
    // other ends when its caller leaves, and does not count while the caller's process is stopped.
    opener.Tied.insert(cookie);
    if (opener.Process.Stopped)
        holdLease(entry, true);
    if (!opener.Watched) {
        opener.Watched = true;
        FLeaving->addWatchedService(caller);
    }
    if (!opener.Asked)
        askForProcess(caller);
    // A caller that may have left before its leaving was watched for (a one-shot call) is answered once the bus has
    // said whether it is still there; by then a wait of one that left is over.
    if (!opener.Told) {
        setDelayedReply(true);
        opener.Unanswered.append({message(), cookie});
    }
    return cookie;
}

void TWaitService::askForProcess(const QString& caller)
{
    FCallers[caller].Asked = true;
    // Asked without waiting for the answer: a window that waited on the bus for each new caller would stall under
    // many of them.
    auto* answer = new QDBusPendingCallWatcher(
        FConnection.interface()->asyncCall(QStringLiteral("GetConnectionUnixProcessID"), caller), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, caller](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        callerProcessTold(caller, *call);
    });
}

void TWaitService::callerProcessTold(const QString& caller, const QDBusPendingCall& call)
{
    const auto found = FCallers.find(caller);
    if (found == FCallers.end())
        return;
    const QDBusPendingReply<uint> reply = call;
    const auto unanswered = std::exchange(found->Unanswered, {});
    found->Told = true;
    if (reply.isError()) {
        // Gone before its leaving was watched for: its waits end now, and it is answered as any caller is.
        if (reply.error().name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
            callerLeft(caller);
    } else {
        found->Process.Pid = reply.value();
        found->Process.StartTime = ReadProcessState(found->Process.Pid).StartTime;
    }
    for (const auto& [question, cookie] : unanswered)
        FConnection.send(question.createReply(QVariant::fromValue(cookie)));
}

void TWaitService::EndWait(uint cookie)
{
    const auto lease = FLeases.find(cookie);
    // Only the caller that opened a wait ends it; any other cookie is as unknown.
    if (lease == FLeases.end() || (calledFromDBus() && lease->second.Caller != message().service()))
        return;
    endLease(cookie, true);
}

void TWaitService::RecordWait(qulonglong milliseconds, const QString& label)
{
    if (milliseconds > qulonglong(TWaitingUnion::LongestRecordMs)) {
        sendErrorReply(InvalidArgs,
                       QStringLiteral("A recorded wait lasts at most 24 hours (%1 ms), not %2 ms")
                           .arg(TWaitingUnion::LongestRecordMs)
                           .arg(milliseconds));
        return;
    }
    FSession.RecordWait(static_cast<qint64>(milliseconds), ::CleanCause(CleanLabel(label)));
}

void TWaitService::SaveHistory()
{
    // What a caller may ask costs one save a tick at most: nothing is counted between ticks but clicks.
    if (FSavedAtTick == FTicks)
        return;
    FSavedAtTick = FTicks;
    if (!FSession.SaveHistory())
        sendErrorReply(QStringLiteral("org.example.Quobble.Error.SaveFailed"), FSession.History().ErrorString());
}

void TWaitService::ToggleWaiting()
{
    FSession.ToggleSwitch();
}

void TWaitService::Activate(const QVariantMap& /*platformData*/)
{
    emit ActivationAsked();
}

int TWaitService::openProcess(const QVariant& pid, QString& problem) const
{
    if (!isIntegral(pid)) {
        problem = QStringLiteral("The option 'pid' must be a process id, an integer (such as u or i), not %1")
                      .arg(busTypeOf(pid));
        return -1;
    }
    const qlonglong number = pid.toLongLong();
    // The first process outlives the session; a wait on it would never end but by the time limit.
    if (number <= 1 || number > std::numeric_limits<pid_t>::max()) {
        problem = QStringLiteral("Process %1 cannot hold a wait: name a process of your own").arg(number);
        return -1;
    }
    if (const qint64 process = ProcessOfThread(number); process != 0 && process != number) {
        problem
            = QStringLiteral("%1 is a thread of process %2, not a process: name the process").arg(number).arg(process);
        return -1;
    }
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(number), 0));
    if (fd < 0) {
        problem = errno == ESRCH ? QStringLiteral("There is no process %1").arg(number)
                                 : QStringLiteral("Process %1 cannot be watched: %2")
                                       .arg(number)
                                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // With the pidfd open the number cannot pass to another process before the owner is looked up.
    struct stat status
    {
    };
    if (::stat(QByteArray("/proc/" + QByteArray::number(number)).constData(), &status) != 0
        || status.st_uid != ::getuid()) {
        ::close(fd);
        problem = QStringLiteral("Process %1 is not yours").arg(number);
        return -1;
    }
    return fd;
}

void TWaitService::endLease(uint cookie, bool endWaiting)
{
    const auto found = FLeases.find(cookie);
    if (found == FLeases.end())
        return;
    const TLease lease = std::move(found->second);
    FLeases.erase(found);
    FCookies.remove(lease.Source);
    if (endWaiting)
        FSession.EndWait(lease.Source);
    // The notifier lets go of the descriptor before it is closed; it may be the one reporting now.
    if (lease.ProcessEnd) {
        lease.ProcessEnd->setEnabled(false);
        lease.ProcessEnd->deleteLater();
    }
    if (lease.ProcessFd >= 0) {
        ::close(lease.ProcessFd);
        FProcessLeases.remove(cookie);
    }
    if (lease.StateFd >= 0)
        ::close(lease.StateFd);
    const auto opener = FCallers.find(lease.Caller);
    if (opener == FCallers.end())
        return;
    opener->Tied.remove(cookie);
    // A caller is known until it leaves once its leaving is watched for: its next wait needs no new watch.
    if (--opener->Open <= 0 && !opener->Watched)
        FCallers.erase(opener);
}

void TWaitService::callerLeft(const QString& caller)
{
    const auto found = FCallers.find(caller);
    if (found == FCallers.end())
        return;
    const QSet<uint> tied = found->Tied;
    for (const uint cookie : tied)
        endLease(cookie, true);
    if (found->Watched)
        FLeaving->removeWatchedService(caller);
    // Its waits tied to processes go on without it; no call of it can come any more.
    FCallers.remove(caller);
}

void TWaitService::sessionTicking()
{
    // Nothing is read while no wait depends on a process. A wait tied to a process reads it through the descriptor it
    // holds; a caller's process is read once a tick, however many waits it holds.
    QHash<qint64, TProcessState> seen;
    const auto lookAgain = [&seen](TProcess& process) {
        if (process.Pid <= 0)
            return false;
        auto state = seen.constFind(process.Pid);
        if (state == seen.constEnd())
            state = seen.insert(process.Pid, ReadProcessState(process.Pid));
        // A process that has ended (and one that took its id since) is not stopped: its end ends the wait.
        const bool stopped = state->Stopped && state->StartTime == process.StartTime;
        return std::exchange(process.Stopped, stopped) != stopped;
    };
    for (const uint cookie : std::as_const(FProcessLeases)) {
        TLease& lease = FLeases.at(cookie);
        const bool stopped = lease.StateFd >= 0 && ReadProcessStateAt(lease.StateFd).Stopped;
        if (std::exchange(lease.Process.Stopped, stopped) != stopped)
            holdLease(lease, stopped);
    }
    for (TCaller& caller : FCallers) {
        if (caller.Tied.isEmpty() || !lookAgain(caller.Process))
            continue;
        for (const uint cookie : std::as_const(caller.Tied))
            holdLease(FLeases.at(cookie), caller.Process.Stopped);
    }
}

void TWaitService::holdLease(TLease& lease, bool held)
{
    if (lease.Held == held)
        return;
    lease.Held = held;
    FSession.HoldWait(lease.Source, held);
}

void TWaitService::waitsExpired(const QList<TWaitingUnion::TSource>& sources)
{
    for (const TWaitingUnion::TSource source : sources) {
        if (const auto cookie = FCookies.constFind(source); cookie != FCookies.constEnd())
            endLease(*cookie, false);
    }
}

QVariantMap TWaitService::changedProperties(const TWaitingSnapshot& now) const
{
    QVariantMap changed;
    if (now.Waiting != FSignalled.Waiting)
        changed.insert(QStringLiteral("Waiting"), now.Waiting);
    if (now.WastedSeconds != FSignalled.WastedSeconds)
        changed.insert(QStringLiteral("WastedSeconds"), uint(std::max(0, now.WastedSeconds)));
    if (now.Percent != FSignalled.Percent)
        changed.insert(QStringLiteral("Percent"), uint(now.Percent));
    if (now.Labels != FSignalled.Labels)
        changed.insert(QStringLiteral("Labels"), now.Labels);
    // The total grows every second whatever else happens, like a clock. Told every second, it alone would wake every
    // listener and this program's bus thread all day long to say what a reader can work out: alone it is told while
    // it is under a minute and when its minute changes, and with anything else that changes it is told as it stands.
    if (now.TotalSeconds != FSignalled.TotalSeconds
        && (!changed.isEmpty() || now.TotalSeconds < 60 || now.TotalSeconds / 60 != FSignalled.TotalSeconds / 60))
        changed.insert(QStringLiteral("TotalSeconds"), uint(std::max(0, now.TotalSeconds)));
    return changed;
}

void TWaitService::sessionTicked(const TWaitingSnapshot& snapshot)
{
    ++FTicks;
    if (!FRegistered)
        return;
    const QVariantMap changed = changedProperties(snapshot);
    if (changed.isEmpty())
        return;
    FSignalled = snapshot;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << InterfaceName << changed << QStringList();
    FConnection.send(signal);
}
