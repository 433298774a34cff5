// SPDX-License-Identifier: Unlicense
// One desktop notification through the freedesktop notification service on the session bus.
#pragma once

#include <QDBusConnection>
#include <QString>

// Asks the desktop's notification service to show one notification from the program (its name and themed icon), the
// summary as plain text and the body with the characters the service would read as markup escaped. The call is
// sent and not waited for: where no service answers, nothing happens and nothing is said.
void SendDesktopNotification(const QDBusConnection& bus,
                             const QString& appName,
                             const QString& iconName,
                             const QString& summary,
                             const QString& body);
