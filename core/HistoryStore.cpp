// SPDX-License-Identifier: GPL-3.0-or-later
// THistoryStore: saving this run's unsaved figures into the history file, and reading it back.
#include "core/HistoryStore.h"

#include "platform/LockedFile.h"
#include "platform/Paths.h"

THistoryStore::THistoryStore(QString fileName, TWallClock now)
    : FFileName(fileName.isEmpty() ? DataFolderPath() + QStringLiteral("/history.csv") : std::move(fileName))
    , FNow(now ? std::move(now) : TWallClock(&QDateTime::currentDateTime))
{ }

void THistoryStore::CountTick(const TWaitingUnion::TTick& tick, qint64 nowMs)
{
    const QDateTime end = FNow().addMSecs(tick.EndMs - nowMs);
    if (tick.Seconds > 0)
        FPending.AddSeconds(end, tick.Seconds, false);
    for (const qint64 wastedEnd : tick.WastedEndsMs)
        FPending.AddWasted(end.addMSecs(wastedEnd - tick.EndMs));
}

void THistoryStore::CountClick()
{
    FPending.AddClick(FNow());
}

bool THistoryStore::Save()
{
    if (FPending.IsEmpty())
        return true;
    TLockedFile file(FFileName);
    if (!file.Lock())
        return false;
    const std::optional<QByteArray> bytes = file.ReadWhole();
    if (!bytes)
        return false;
    // Another running copy may have added its seconds since this one last read: they are kept, and this run's added.
    THistoryText text = THistoryText::Parse(*bytes);
    text.Add(FPending.Days());
    if (!file.ReplaceWhole(text.Bytes()))
        return false;
    FLastRead = text;
    FRead = true;
    FPending.Clear();
    return true;
}

void THistoryStore::readOnce()
{
    if (FRead)
        return;
    FRead = true;
    if (const std::optional<QByteArray> bytes = TLockedFile(FFileName).ReadWhole())
        FLastRead = THistoryText::Parse(*bytes);
}

THistoryText THistoryStore::shown()
{
    readOnce();
    THistoryText text = FLastRead;
    text.Add(FPending.Days());
    return text;
}

THistoryDays THistoryStore::Days()
{
    return shown().Days();
}

QByteArray THistoryStore::Csv()
{
    return shown().Bytes();
}
