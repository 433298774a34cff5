// SPDX-License-Identifier: Unlicense
// THistoryStore: saving this run's unsaved figures into the history file on a thread of their own, and reading it
// back.
#include "core/HistoryStore.h"

#include "platform/LockedFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace {

struct TRead
{
    std::optional<THistoryText> Text;
    QString Failure;
};

QString tooLarge(const QString& what)
{
    return QStringLiteral("it holds %1, more than a record of the days from 1900 to 2200 can; it is left as it is")
        .arg(what);
}

// The file as it stands, or why it is not read: too large to be a real record (told by its size before anything is
// read, then by its days), or unreadable.
TRead readFile(const TLockedFile& file)
{
    if (const qint64 size = QFileInfo(file.FileName()).size(); size > THistoryStore::MaxFileSize)
        return {std::nullopt, tooLarge(QStringLiteral("%1 MB").arg(double(size) / 1e6, 0, 'f', 1))};
    const std::optional<QByteArray> bytes = file.ReadWhole();
    if (!bytes)
        return {std::nullopt, file.ErrorString()};
    THistoryText text = THistoryText::Parse(*bytes);
    if (text.Days().size() > THistoryStore::MaxDays)
        return {std::nullopt, tooLarge(QStringLiteral("%1 days").arg(text.Days().size()))};
    return {std::move(text), QString()};
}

struct TCausesRead
{
    std::optional<TCausesText> Text;
    QString Failure;
};

TCausesRead readCausesFile(const TLockedFile& file)
{
    if (const qint64 size = QFileInfo(file.FileName()).size(); size > THistoryStore::MaxCausesFileSize)
        return {
            std::nullopt,
            QStringLiteral("it holds %1 MB, more than a record of causes the program keeps can; it is left as it is")
                .arg(double(size) / 1e6, 0, 'f', 1)};
    const std::optional<QByteArray> bytes = file.ReadWhole();
    if (!bytes)
        return {std::nullopt, file.ErrorString()};
    return {TCausesText::Parse(*bytes), QString()};
}

QString causesFailure(const QString& fileName, const QString& reason)
{
    return QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), reason);
}

TCauseDays addedCauses(TCauseDays days, const TCauseDays& more)
{
    AddCauseDays(days, more);
    return days;
}

THistoryDays added(THistoryDays days, const THistoryDays& more)
{
    for (auto day = more.begin(); day != more.end(); ++day)
        days[day.key()] += day.value();
    return days;
}

} // namespace

THistoryStore::THistoryStore(QString fileName, TWallClock now)
    : FFileName(fileName.isEmpty() ? DataFolderPath() + QStringLiteral("/history.csv") : std::move(fileName))
    , FCausesFileName(QFileInfo(FFileName).dir().filePath(QStringLiteral("causes.csv")))
    // The instant alone, as the clock gives it: a local time would cost a calendar conversion each second, and the
    // dates are taken in local time where they are named.
    , FNow(now ? std::move(now) : TWallClock(&QDateTime::currentDateTimeUtc))
{ }

THistoryStore::~THistoryStore()
{
    if (FSave.valid())
        FSave.wait();
}

void THistoryStore::CountTick(const TWaitingUnion::TTick& tick, qint64 nowMs)
{
    // The wall clock names the date of the seconds counted now. It is never asked about a second counted before:
    // the clocks part after a suspend or a clock set back, and the wall clock's date for it would be one it was not
    // counted on.
    if (tick.Seconds > 0) {
        qint64 lastEnd = tick.EndMs;
        for (const auto& [date, count] :
             FPending.AddSeconds(FNow().addMSecs(tick.EndMs - nowMs), tick.Seconds, false)) {
            FCountedOn.Add(lastEnd, count, date);
            lastEnd -= count * 1000;
        }
    }
    for (qsizetype i = 0; i < tick.WastedEndsMs.size(); ++i) {
        // Every second the waiting hands out was counted by a tick, within the union's memory.
        if (const QDate date = FCountedOn.DateOf(tick.WastedEndsMs[i]); date.isValid()) {
            FPending.AddWasted(date);
            ++FPendingCauses[date][tick.WastedCauses.value(i, UnnamedCause)];
        }
    }
    for (const auto& move : tick.Moved) {
        if (const QDate date = FCountedOn.DateOf(move.EndMs); date.isValid()) {
            TDayCauses& causes = FPendingCauses[date];
            --causes[move.From];
            ++causes[move.To];
        }
    }
    FCountedOn.ForgetBefore(nowMs - TWaitingUnion::MemoryMs - 60'000);
}

void THistoryStore::CountClick()
{
    FPending.AddClick(FNow());
}

QString THistoryStore::writeCauses(const QString& causesFileName,
                                   const TCauseDays& causes,
                                   std::chrono::milliseconds patience,
                                   TCausesText& written)
{
    TLockedFile file(causesFileName);
    if (const qint64 size = QFileInfo(causesFileName).size(); size > MaxCausesFileSize)
        return causesFailure(causesFileName, readCausesFile(file).Failure);
    // Only a copy that holds the history file's lock writes causes: this lock is free but for a moment.
    if (!file.Lock(patience))
        return causesFailure(causesFileName, file.ErrorString());
    TCausesRead read = readCausesFile(file);
    if (!read.Text)
        return causesFailure(causesFileName, read.Failure);
    read.Text->Add(causes);
    if (!file.ReplaceWhole(read.Text->Bytes()))
        return causesFailure(causesFileName, file.ErrorString());
    written = std::move(*read.Text);
    return QString();
}

THistoryStore::TSaveResult THistoryStore::write(const QString& fileName,
                                                const THistoryDays& days,
                                                const QString& causesFileName,
                                                const TCauseDays& causes,
                                                std::chrono::milliseconds patience)
{
    TLockedFile file(fileName);
    // Refused before the lock is taken: another running copy is not kept waiting for a file nobody writes.
    if (const qint64 size = QFileInfo(fileName).size(); size > MaxFileSize)
        return {readFile(file).Failure, false, {}, {}, {}};
    if (!file.Lock(patience))
        return {file.ErrorString(), file.Busy(), {}, {}, {}};
    // Another running copy may have added its seconds since this one last read: they are kept, and this run's added.
    TRead read = readFile(file);
    if (!read.Text)
        return {read.Failure, false, {}, {}, {}};
    read.Text->Add(days);
    // Never written larger than it would be read.
    if (read.Text->Days().size() > MaxDays)
        return {tooLarge(QStringLiteral("%1 days with this run's").arg(read.Text->Days().size())), false, {}, {}, {}};
    if (!file.ReplaceWhole(read.Text->Bytes()))
        return {file.ErrorString(), false, {}, {}, {}};
    TSaveResult result {QString(), false, std::move(*read.Text), {}, {}};
    // After the days: causes that fail to be written wait for the next save, and are never added twice.
    if (!causes.isEmpty())
        result.CausesFailure = writeCauses(causesFileName, causes, patience, result.Causes);
    return result;
}

void THistoryStore::StartSave(std::function<void(const QString& failure)> finished)
{
    // A save that has ended but whose end the event loop has not brought yet is taken now, not taken for one under way.
    if (FSave.valid()) {
        if (FSave.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        finishSave();
    }
    if (FPending.IsEmpty() && FSaving.isEmpty() && FPendingCauses.isEmpty() && FSavingCauses.isEmpty())
        return;
    FSaving = added(FSaving, FPending.Days());
    FPending.Clear();
    FSavingCauses = addedCauses(FSavingCauses, std::exchange(FPendingCauses, {}));
    FFinished = std::move(finished);
    FSave = std::async(
        std::launch::async,
        [this, fileName = FFileName, days = FSaving, causesFileName = FCausesFileName, causes = FSavingCauses] {
            TSaveResult result = write(fileName, days, causesFileName, causes, LockPatience);
            QMetaObject::invokeMethod(
                &FReceiver, [this] { finishSave(); }, Qt::QueuedConnection);
            return result;
        });
}

void THistoryStore::finishSave()
{
    if (!FSave.valid() || FSave.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    TSaveResult result = FSave.get();
    const bool busy = result.Busy;
    takeResult(std::move(result));
    // A busy lock is no failure: the figures wait for the next save.
    if (const auto finished = std::exchange(FFinished, {}))
        finished(busy ? QString() : FError);
}

void THistoryStore::takeResult(TSaveResult result)
{
    FError = result.Failure;
    if (!result.Failure.isEmpty())
        return;
    FSaving.clear();
    if (result.CausesFailure && result.CausesFailure->isEmpty()) {
        FSavingCauses.clear();
        FLastReadCauses = std::move(result.Causes);
        FCausesReadFailure.clear();
    }
    if (result.CausesFailure && !result.CausesFailure->isEmpty()) {
        FError = *result.CausesFailure;
        FCausesReadFailure = FError;
    }
    setRead(std::move(result.Text), QString());
}

bool THistoryStore::Save()
{
    if (FSave.valid()) {
        FSave.wait();
        finishSave();
    }
    if (FPending.IsEmpty() && FSaving.isEmpty() && FPendingCauses.isEmpty() && FSavingCauses.isEmpty())
        return true;
    FSaving = added(FSaving, FPending.Days());
    FPending.Clear();
    FSavingCauses = addedCauses(FSavingCauses, std::exchange(FPendingCauses, {}));
    takeResult(write(FFileName, FSaving, FCausesFileName, FSavingCauses, LockPatience));
    return FError.isEmpty();
}

void THistoryStore::setRead(THistoryText text, QString failure)
{
    FLastRead = std::move(text);
    FReadFailure = std::move(failure);
    FRead = true;
    ++FGeneration;
}

void THistoryStore::readOnce()
{
    // A save under way reads the file when it ends; read now, the figures it hands over could show twice.
    if (FRead || FSave.valid())
        return;
    TRead read = readFile(TLockedFile(FFileName));
    TCausesRead causes = readCausesFile(TLockedFile(FCausesFileName));
    FLastReadCauses = causes.Text.value_or(TCausesText());
    FCausesReadFailure = causes.Failure.isEmpty() ? QString() : causesFailure(FCausesFileName, causes.Failure);
    setRead(read.Text.value_or(THistoryText()), read.Failure);
}

THistoryDays THistoryStore::unsaved() const
{
    return added(FSaving, FPending.Days());
}

THistoryDays THistoryStore::Days()
{
    readOnce();
    return added(FLastRead.Days(), unsaved());
}

TDayFigures THistoryStore::Day(const QDate& date)
{
    readOnce();
    TDayFigures figures = FLastRead.Days().value(date);
    figures += FSaving.value(date);
    figures += FPending.Days().value(date);
    return figures;
}

QList<QDate> THistoryStore::UnsavedDates() const
{
    QList<QDate> dates = FSaving.keys();
    for (const QDate& date : FPending.Days().keys()) {
        if (!FSaving.contains(date))
            dates.append(date);
    }
    return dates;
}

qsizetype THistoryStore::UnreadLines()
{
    readOnce();
    return FLastRead.ForeignLines().size();
}

QString THistoryStore::ReadFailure()
{
    readOnce();
    return FReadFailure;
}

QByteArray THistoryStore::Csv()
{
    return THistoryText::ExportBytes(Days());
}

TCauseDays THistoryStore::Causes()
{
    readOnce();
    TCauseDays causes = addedCauses(addedCauses(FLastReadCauses.Days(), FSavingCauses), FPendingCauses);
    // Only the days this run adds to change; the rest stay shared with the record read.
    for (const TCauseDays* unsaved : {&FSavingCauses, &FPendingCauses}) {
        for (auto day = unsaved->begin(); day != unsaved->end(); ++day) {
            const auto changed = causes.find(day.key());
            if (changed == causes.end())
                continue;
            KeepLargestCauses(*changed);
            if (changed->isEmpty())
                causes.erase(changed);
        }
    }
    return causes;
}

TDayCauses THistoryStore::DayCauses(const QDate& date)
{
    readOnce();
    TDayCauses causes = FLastReadCauses.Days().value(date);
    AddCauses(causes, FSavingCauses.value(date));
    AddCauses(causes, FPendingCauses.value(date));
    KeepLargestCauses(causes);
    return causes;
}

QString THistoryStore::CausesReadFailure()
{
    readOnce();
    return FCausesReadFailure;
}

QByteArray THistoryStore::CausesCsv()
{
    return TCausesText::ExportBytes(Causes());
}
