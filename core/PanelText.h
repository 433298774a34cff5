// SPDX-License-Identifier: Unlicense
// What a panel shows of the window: a line as short as a bar needs, and the JSON object of waybar's custom modules.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The window's figures as its bus service gives them, and the record's today beside the limit.
struct TPanelState
{
    bool WindowRuns = false;
    bool Waiting = false;
    quint32 WastedSeconds = 0;
    quint32 TotalSeconds = 0;
    quint32 Percent = 0;
    QStringList Labels;
    // Today's share in the record has reached the limit the person picked.
    bool TodayAtLimit = false;
};

// "12m 10%": the window's wasted time in its largest units ("45s", "12m", "1h 05m") and its share. Empty when no
// window runs, so a panel hides the module.
QString PanelText(const TPanelState& state);

// The class a panel's style sheet picks the looks by: "waiting" while anything waits, else "alarm" when today's share
// has reached the limit, else "idle". Waiting comes first: it is what the person can act on now.
QString PanelClass(const TPanelState& state);

// One line of JSON, with its line feed, in the form waybar's custom modules read with "return-type": "json": text,
// tooltip (the figures in full, and what is waited for), class and percentage.
QByteArray PanelJson(const TPanelState& state);

// Whether a day's wasted share, in whole percent as the window shows it, has reached the limit; a day with nothing
// counted has not.
bool ShareReached(qint64 wastedSeconds, qint64 totalSeconds, qint32 limit);
