// SPDX-License-Identifier: Unlicense
// The Notify call of org.freedesktop.Notifications, sent without waiting for its answer.
#include "platform/Notification.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

void SendDesktopNotification(const QDBusConnection& bus,
                             const QString& appName,
                             const QString& iconName,
                             const QString& summary,
                             const QString& body)
{
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The body may hold text from other programs (what was waited for); a service that reads markup shows it as text.
    notify << appName << quint32(0) << iconName << summary << body.toHtmlEscaped() << QStringList()
           << QVariantMap {{QStringLiteral("desktop-entry"), QStringLiteral("org.example.Quobble")}} << qint32(-1);
    // Sent, not called: nothing waits on a service that is slow or not there, and its answer is dropped.
    bus.send(notify);
}
