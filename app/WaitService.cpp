// SPDX-License-Identifier: Unlicense
// TWaitService: leases on the window's waiting, their ends, the properties and their change signal.
#include "app/WaitService.h"

#include "app/BusNames.h"
#include "app/Main.h"
#include "applicationadaptor.h"
#include "waiting1adaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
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

} // namespace

const QString TWaitService::ServiceName = BusServiceName;
const QString TWaitService::ObjectPath = BusObjectPath;
const QString TWaitService::InterfaceName = BusInterfaceName;

TWaitService::TWaitService(TFormMain& window, const QDBusConnection& connection)
    : FWindow(window), FConnection(connection), FCallers(new QDBusServiceWatcher(this))
{
    new TWaiting1Adaptor(this);
    new TApplicationAdaptor(this);
    FCallers->setConnection(FConnection);
    FCallers->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(FCallers, &QDBusServiceWatcher::serviceUnregistered, this, &TWaitService::callerLeft);
    connect(&FWindow, &TFormMain::Ticked, this, &TWaitService::windowTicked);
    connect(&FWindow, &TFormMain::WaitsExpired, this, &TWaitService::waitsExpired);
}

TWaitService::~TWaitService()
{
    for (const TLease& lease : std::as_const(FLeases)) {
        if (lease.ProcessFd >= 0)
            ::close(lease.ProcessFd);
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
    FSignalled = changedProperties();
    return true;
}

bool TWaitService::Waiting() const
{
    return FWindow.IsWaiting();
}

uint TWaitService::WastedSeconds() const
{
    return static_cast<uint>(std::max(0, FWindow.WastedSeconds()));
}

uint TWaitService::TotalSeconds() const
{
    return static_cast<uint>(std::max(0, FWindow.TotalSeconds()));
}

uint TWaitService::Percent() const
{
    return static_cast<uint>(FWindow.Percent());
}

QStringList TWaitService::Labels() const
{
    QStringList labels;
    if (FWindow.Waiting())
        labels << QStringLiteral("button");
    if (FWindow.WaitingSwitchedOn())
        labels << QStringLiteral("switch");
    QList<uint> cookies = FLeases.keys();
    std::sort(cookies.begin(), cookies.end());
    for (const uint cookie : cookies)
        labels << FLeases[cookie].Label;
    return labels;
}

QString TWaitService::CleanLabel(const QString& label)
{
    QString clean;
    clean.reserve(std::min<qsizetype>(label.size(), MaxLabelLength));
    for (qsizetype i = 0; i < label.size() && clean.size() < MaxLabelLength; ++i) {
        const QChar c = label[i];
        // A pair that would be cut in two is dropped whole.
        if (c.isHighSurrogate() && (i + 1 >= label.size() || clean.size() + 2 > MaxLabelLength))
            break;
        const QChar::Category category = c.category();
        clean += category == QChar::Other_Control || category == QChar::Other_Format ? QChar(u' ') : c;
    }
    return clean;
}

uint TWaitService::BeginWait(const QString& label, const QVariantMap& options)
{
    const QString caller = calledFromDBus() ? message().service() : QString();
    const auto held
        = std::count_if(FLeases.cbegin(), FLeases.cend(), [&](const TLease& lease) { return lease.Caller == caller; });
    if (held >= MaxWaitsPerCaller) {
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
    lease.Label = CleanLabel(label);
    if (options.contains(PidOption)) {
        QString problem;
        lease.ProcessFd = openProcess(options.value(PidOption), problem);
        if (lease.ProcessFd < 0) {
            sendErrorReply(InvalidArgs, problem);
            return 0;
        }
    }

    uint cookie = FNextCookie++;
    if (cookie == 0)
        cookie = FNextCookie++;
    lease.Source = FWindow.BeginWaiting();
    if (lease.ProcessFd >= 0) {
        lease.ProcessEnd = new QSocketNotifier(lease.ProcessFd, QSocketNotifier::Read, this);
        connect(lease.ProcessEnd, &QSocketNotifier::activated, this, [this, cookie] { endLease(cookie, true); });
    }
    FLeases.insert(cookie, lease);

    // A wait tied to a process outlives its caller's connection (a one-shot call names the process that waits).
    if (lease.ProcessFd < 0 && !caller.isEmpty() && !FCallers->watchedServices().contains(caller)) {
        FCallers->addWatchedService(caller);
        // A caller that left before the watch began (a one-shot call) is never reported as leaving: its wait ends
        // now.
        if (!FConnection.interface()->isServiceRegistered(caller))
            callerLeft(caller);
    }
    return cookie;
}

void TWaitService::EndWait(uint cookie)
{
    const auto lease = FLeases.constFind(cookie);
    // Only the caller that opened a wait ends it; any other cookie is as unknown.
    if (lease == FLeases.constEnd() || (calledFromDBus() && lease->Caller != message().service()))
        return;
    endLease(cookie, true);
}

void TWaitService::RecordWait(qulonglong milliseconds, const QString& /*label*/)
{
    if (milliseconds > qulonglong(TWaitingUnion::LongestRecordMs)) {
        sendErrorReply(InvalidArgs,
                       QStringLiteral("A recorded wait lasts at most 24 hours (%1 ms), not %2 ms")
                           .arg(TWaitingUnion::LongestRecordMs)
                           .arg(milliseconds));
        return;
    }
    FWindow.RecordWaiting(static_cast<qint64>(milliseconds));
}

void TWaitService::ToggleWaiting()
{
    FWindow.ToggleWaiting();
}

void TWaitService::Activate(const QVariantMap& /*platformData*/)
{
    FWindow.Activate();
}

int TWaitService::openProcess(const QVariant& pid, QString& problem) const
{
    if (!isIntegral(pid)) {
        problem = QStringLiteral("The option 'pid' must be an integer, not a %1").arg(pid.metaType().name());
        return -1;
    }
    const qlonglong number = pid.toLongLong();
    // The first process outlives the session; a wait on it would never end but by the time limit.
    if (number <= 1 || number > std::numeric_limits<pid_t>::max()) {
        problem = QStringLiteral("Process %1 cannot hold a wait: name a process of your own").arg(number);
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
    const TLease lease = *found;
    FLeases.erase(found);
    if (endWaiting)
        FWindow.EndWaiting(lease.Source);
    // The notifier lets go of the descriptor before it is closed; it may be the one reporting now.
    if (lease.ProcessEnd) {
        lease.ProcessEnd->setEnabled(false);
        lease.ProcessEnd->deleteLater();
    }
    if (lease.ProcessFd >= 0)
        ::close(lease.ProcessFd);
    const bool callerHoldsMore = std::any_of(FLeases.cbegin(), FLeases.cend(), [&](const TLease& other) {
        return other.Caller == lease.Caller && other.ProcessFd < 0;
    });
    if (!callerHoldsMore && FCallers->watchedServices().contains(lease.Caller))
        FCallers->removeWatchedService(lease.Caller);
}

void TWaitService::callerLeft(const QString& caller)
{
    const QList<uint> cookies = FLeases.keys();
    for (const uint cookie : cookies) {
        const TLease& lease = FLeases[cookie];
        if (lease.Caller == caller && lease.ProcessFd < 0)
            endLease(cookie, true);
    }
}

void TWaitService::waitsExpired(const QList<TWaitingUnion::TSource>& sources)
{
    const QList<uint> cookies = FLeases.keys();
    for (const uint cookie : cookies) {
        if (sources.contains(FLeases.value(cookie).Source))
            endLease(cookie, false);
    }
}

QVariantMap TWaitService::changedProperties()
{
    const QVariantMap now {
        {QStringLiteral("Waiting"), Waiting()},
        {QStringLiteral("WastedSeconds"), WastedSeconds()},
        {QStringLiteral("TotalSeconds"), TotalSeconds()},
        {QStringLiteral("Percent"), Percent()},
        {QStringLiteral("Labels"), Labels()},
    };
    QVariantMap changed;
    for (auto value = now.cbegin(); value != now.cend(); ++value) {
        if (FSignalled.value(value.key()) != value.value())
            changed.insert(value.key(), value.value());
    }
    FSignalled = now;
    return changed;
}

void TWaitService::windowTicked()
{
    if (!FRegistered)
        return;
    const QVariantMap changed = changedProperties();
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << InterfaceName << changed << QStringList();
    FConnection.send(signal);
}
