// SPDX-License-Identifier: Unlicense
// TWaitService: the session's waiting on the session bus, for the commands and other programs.
#pragma once

#include "core/WaitingSession.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <map>

class QDBusPendingCall;
class QDBusServiceWatcher;
class QSocketNotifier;

// Serves org.example.Quobble.Waiting1 and the desktop's org.freedesktop.Application at /org/example/Quobble under
// the name org.example.Quobble. Every wait a caller opens is a lease on the window's waiting: it ends when the caller
// ends it, after twelve hours, and when the caller leaves the bus, or, for a wait tied to a process, when that
// process ends instead. While the process a wait depends on is stopped (the caller's, or the one it is tied to), the
// wait does not count. Bad input gets an error reply with a message that says what is wrong, and changes nothing.
class TWaitService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(bool Waiting READ Waiting)
    Q_PROPERTY(uint WastedSeconds READ WastedSeconds)
    Q_PROPERTY(uint TotalSeconds READ TotalSeconds)
    Q_PROPERTY(uint Percent READ Percent)
    Q_PROPERTY(QStringList Labels READ Labels)
    Q_PROPERTY(bool SwitchedOn READ SwitchedOn)

public:
    static const QString ServiceName;
    static const QString ObjectPath;
    static const QString InterfaceName;
    static constexpr int MaxWaitsPerCaller = 64;
    // All waits tied to processes together, whoever opened them: each holds two descriptors of the window's (one
    // tells when the process ends, one whether it is stopped), and it outlives the connection that opened it, so no
    // cap per caller bounds them. Far below the descriptors a process may hold (1024 unless raised), so the window
    // always has those its history and settings need.
    static constexpr int MaxProcessWaits = 256;
    static constexpr int MaxLabelLength = 200;

    TWaitService(TWaitingSession& session, const QDBusConnection& connection);
    ~TWaitService() override;

    // Serves the object and takes the name. False when another window of the session has the name: nothing is
    // served then.
    bool Register();

    bool Waiting() const { return FSession.Waiting(); }
    uint WastedSeconds() const { return uint(std::max(0, FSession.WastedSeconds())); }
    uint TotalSeconds() const { return uint(std::max(0, FSession.TotalSeconds())); }
    uint Percent() const { return uint(FSession.Percent()); }
    // What waits now: "button", "switch", then the labels of the waits that count, oldest first.
    QStringList Labels() const { return FSession.Labels(); }
    bool SwitchedOn() const { return FSession.SwitchedOn(); }

    // A label as kept: control and format characters and line breaks become spaces, a pile of combining marks is cut
    // short, and it is cut to MaxLabelLength characters.
    static QString CleanLabel(const QString& label);

public slots:
    uint BeginWait(const QString& label, const QVariantMap& options);
    void EndWait(uint cookie);
    void RecordWait(qulonglong milliseconds, const QString& label);
    void ToggleWaiting();
    void SaveHistory();
    void Activate(const QVariantMap& platformData);

signals:
    // A second start asks for the window.
    void ActivationAsked();

private:
    // A process a wait depends on, told from a later one that takes its id by when it started.
    struct TProcess
    {
        qint64 Pid = 0; // 0 while it is not known
        quint64 StartTime = 0;
        bool Stopped = false;
    };

    struct TLease
    {
        QString Caller;
        TWaitingUnion::TSource Source = 0;
        int ProcessFd = -1; // a pidfd that becomes readable when the named process ends
        int StateFd = -1; // the named process's /proc/PID/stat, which tells whether it is stopped
        QSocketNotifier* ProcessEnd = nullptr;
        TProcess Process; // the process the wait is tied to; none for a wait tied to its caller
        bool Held = false; // not counted while its process is stopped
    };

    // A connection that holds waits.
    struct TCaller
    {
        int Open = 0; // the waits it opened that are open, tied to a process or not
        QSet<uint> Tied; // those that end when it leaves the bus
        bool Watched = false; // its leaving the bus is watched for
        bool Asked = false; // the bus has been asked for its process
        bool Told = false; // and has answered
        TProcess Process; // its process, once the bus has told it
        // Its BeginWait calls with their cookies, answered once the bus has told whether it is there.
        QList<std::pair<QDBusMessage, uint>> Unanswered;
    };

    // Opens a pidfd on the process a caller named, or says in problem why it cannot hold a wait.
    int openProcess(const QVariant& pid, QString& problem) const;
    void askForProcess(const QString& caller);
    void callerProcessTold(const QString& caller, const QDBusPendingCall& call);
    void endLease(uint cookie, bool endWaiting);
    void callerLeft(const QString& caller);
    // Reads whether each process a wait depends on is stopped, before the session counts a tick.
    void sessionTicking();
    void holdLease(TLease& lease, bool held);
    void sessionTicked(const TWaitingSnapshot& snapshot);
    void waitsExpired(const QList<TWaitingUnion::TSource>& sources);
    // The properties that changed since they were last signalled, as PropertiesChanged carries them.
    QVariantMap changedProperties(const TWaitingSnapshot& now) const;

    TWaitingSession& FSession;
    QDBusConnection FConnection;
    QDBusServiceWatcher* FLeaving; // the callers whose leaving ends waits
    std::map<uint, TLease> FLeases; // by cookie: oldest first
    QSet<uint> FProcessLeases; // the cookies of the waits tied to a process
    QHash<QString, TCaller> FCallers;
    QHash<TWaitingUnion::TSource, uint> FCookies; // the cookie of each lease's source in the session
    uint FNextCookie = 1;
    TWaitingSnapshot FSignalled; // the properties as last signalled
    quint64 FTicks = 0; // ticks that counted seconds
    quint64 FSavedAtTick = ~quint64(0); // the tick of the last save a caller asked for
    bool FRegistered = false;
};
