// SPDX-License-Identifier: Unlicense
// Where the window's service is on the session bus, for the service and for the commands that call it.
#pragma once

#include <QString>

inline const QString BusServiceName = QStringLiteral("org.example.Quobble");
inline const QString BusObjectPath = QStringLiteral("/org/example/Quobble");
inline const QString BusInterfaceName = QStringLiteral("org.example.Quobble.Waiting1");
