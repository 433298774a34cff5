// SPDX-License-Identifier: Unlicense
// TWaitService: the window's waiting on the session bus, for the commands and other programs.
#pragma once

#include "core/Waiting.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;
class QSocketNotifier;
class TFormMain;

// Serves org.example.Quobble.Waiting1 and the desktop's org.freedesktop.Application at /org/example/Quobble under
// the name org.example.Quobble. Every wait a caller opens is a lease on the window's waiting: it ends when the caller
// ends it, after twelve hours, and when the caller leaves the bus, or, for a wait tied to a process, when that
// process ends instead. Bad input gets an error reply with a message that says what is wrong, and changes nothing.
class TWaitService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(bool Waiting READ Waiting)
    Q_PROPERTY(uint WastedSeconds READ WastedSeconds)
    Q_PROPERTY(uint TotalSeconds READ TotalSeconds)
    Q_PROPERTY(uint Percent READ Percent)
    Q_PROPERTY(QStringList Labels READ Labels)

public:
    static const QString ServiceName;
    static const QString ObjectPath;
    static const QString InterfaceName;
    static constexpr int MaxWaitsPerCaller = 64;
    // Each wait tied to a process holds a descriptor of the window's; they are few enough never to starve it.
    static constexpr int MaxProcessWaits = 256;
    static constexpr int MaxLabelLength = 200;

    TWaitService(TFormMain& window, const QDBusConnection& connection);
    ~TWaitService() override;

    // Serves the object and takes the name. False when another window of the session has the name: nothing is
    // served then.
    bool Register();

    bool Waiting() const;
    uint WastedSeconds() const;
    uint TotalSeconds() const;
    uint Percent() const;
    QStringList Labels() const;

    // A label as kept: control characters become spaces, and it is cut to MaxLabelLength characters.
    static QString CleanLabel(const QString& label);

public slots:
    uint BeginWait(const QString& label, const QVariantMap& options);
    void EndWait(uint cookie);
    void RecordWait(qulonglong milliseconds, const QString& label);
    void ToggleWaiting();
    void Activate(const QVariantMap& platformData);

private:
    struct TLease
    {
        QString Caller;
        TWaitingUnion::TSource Source = 0;
        QString Label;
        int ProcessFd = -1; // a pidfd that becomes readable when the named process ends
        QSocketNotifier* ProcessEnd = nullptr;
    };

    // Opens a pidfd on the process a caller named, or says in problem why it cannot hold a wait.
    int openProcess(const QVariant& pid, QString& problem) const;
    void endLease(uint cookie, bool endWaiting);
    void callerLeft(const QString& caller);
    void windowTicked();
    void waitsExpired(const QList<TWaitingUnion::TSource>& sources);
    // The properties that changed since they were last signalled, as PropertiesChanged carries them.
    QVariantMap changedProperties();

    TFormMain& FWindow;
    QDBusConnection FConnection;
    QDBusServiceWatcher* FCallers;
    QHash<uint, TLease> FLeases;
    uint FNextCookie = 1;
    QVariantMap FSignalled; // the properties as last signalled
    bool FRegistered = false;
};
