// SPDX-License-Identifier: Unlicense
// TSessionBus: the session bus as the session offers it, found the way libdbus finds it but never started by this
// program.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <optional>

// The session bus's address: DBUS_SESSION_BUS_ADDRESS when it is set and not empty, else $XDG_RUNTIME_DIR/bus when it
// is a socket of this user (where a user session of systemd keeps it); empty when the session has no bus.
QByteArray SessionBusAddress();

// Qt's connection to the session bus (the one QDBusConnection::sessionBus() gives, which Qt's own parts use too), made
// on SessionBusAddress() and on none when that is empty. Left to itself libdbus would start a bus of its own where
// DBUS_SESSION_BUS_ADDRESS is unset and DISPLAY set (its "autolaunch"): a bus no other program of the session knows,
// so the commands would find no window on it. From construction until the connection is made, DBUS_SESSION_BUS_ADDRESS
// names that address, or one that leads nowhere; then the environment is as it was, and Qt keeps the connection made
// meanwhile for the rest of the run. The window builds its application object in between, whose parts connect as it
// starts.
class TSessionBus
{
public:
    TSessionBus();
    ~TSessionBus();
    TSessionBus(const TSessionBus&) = delete;
    TSessionBus& operator=(const TSessionBus&) = delete;

    // Made on the first call, after the application object exists.
    QDBusConnection Connection();
    // Why there is no connection; empty when there is one.
    QString Problem();
    // What a person does to get one.
    static QString HowToGetOne();

private:
    void restore();

    QByteArray FAddress;
    std::optional<QByteArray> FEarlier; // DBUS_SESSION_BUS_ADDRESS as it was, while it is changed
    bool FChanged = false;
    std::optional<QDBusConnection> FConnection;
};
