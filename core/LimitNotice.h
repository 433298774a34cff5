// SPDX-License-Identifier: Unlicense
// When the day's wasted share earns the person one notification, and what it says.
#pragma once

#include "core/History.h"

#include <QDate>
#include <QString>

// Counted time a day needs before its share means anything: the first minutes of a day are mostly waiting for the
// machine to start.
constexpr qint64 LimitNoticeMinimumSeconds = 30 * 60;

// Whether today earns the notification now: once a day (none given on `today` yet), today's share in whole percent
// as the window shows it has reached the limit, and at least LimitNoticeMinimumSeconds have been counted today.
bool LimitNoticeDue(const TDayFigures& todayFigures, qint32 limit, const QDate& today, const QDate& lastNotice);

// "Quobble: 42 % of today went into waiting (limit 40 %)".
QString LimitNoticeSummary(const TDayFigures& todayFigures, qint32 limit);

// The notification's body: the cause that took most of today's waiting, where causes are recorded; empty otherwise.
QString LimitNoticeBody(const QString& topCause, qint64 topCauseSeconds);
