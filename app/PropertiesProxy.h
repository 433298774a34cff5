// SPDX-License-Identifier: Unlicense
// TPropertiesProxy: the bus's standard properties interface of one object, its change signal a Qt signal.
#pragma once

#include <QDBusAbstractInterface>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

// The generator of proxies leaves the bus's own interfaces out, so this one is declared here; QtDBus relays the
// object's PropertiesChanged to the signal of the same name and signature, which a member function connects to.
class TPropertiesProxy : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    TPropertiesProxy(const QString& service,
                     const QString& path,
                     const QDBusConnection& connection,
                     QObject* parent = nullptr)
        : QDBusAbstractInterface(service, path, "org.freedesktop.DBus.Properties", connection, parent)
    { }

    QDBusPendingReply<QVariantMap> GetAll(const QString& interfaceName)
    {
        return asyncCall(QStringLiteral("GetAll"), interfaceName);
    }

signals:
    void PropertiesChanged(const QString& interfaceName,
                           const QVariantMap& changedProperties,
                           const QStringList& invalidatedProperties);
};
