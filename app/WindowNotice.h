// SPDX-License-Identifier: Unlicense
// The window's notification at the limit: its check once a minute, its setting and its menu item.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

class TFormMain;

// The settings keys: whether the notification is wanted (1 unless the person turned it off), and the date it was
// last given, so that a window started again the same day does not give it twice.
inline const QString NotifyAtLimitKey = QStringLiteral("NotifyAtLimit");
inline const QString LimitNoticeDateKey = QStringLiteral("LimitNoticeDate");

// While the returned object lives, the window's menu holds "Notify at the Limit" after "Show Hint", and once a
// minute (and a few seconds after the start) the record's today is checked against the window's limit; when the
// rule says so, one notification goes to the desktop's notification service on bus.
std::unique_ptr<QObject> StartLimitNotice(TFormMain& form, const QString& settingsFile, const QDBusConnection& bus);
