// SPDX-License-Identifier: Unlicense
// THistoryStore: saving this run's unsaved figures into the history file on a thread of their own, and reading it
// back.
#include "core/HistoryStore.h"

#include "platform/LockedFile.h"
#include "platform/Paths.h"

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

THistoryDays added(THistoryDays days, const THistoryDays& more)
{
    for (auto day = more.begin(); day != more.end(); ++day)
        days[day.key()] += day.value();
    return days;
}

} // namespace

THistoryStore::THistoryStore(QString fileName, TWallClock now)
    : FFileName(fileName.isEmpty() ? DataFolderPath() + QStringLiteral("/history.csv") : std::move(fileName))
    , FNow(now ? std::move(now) : TWallClock(&QDateTime::currentDateTime))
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
    for (const qint64 wastedEnd : tick.WastedEndsMs) {
        // Every second the waiting hands out was counted by a tick, within the union's memory.
        if (const QDate date = FCountedOn.DateOf(wastedEnd); date.isValid())
            FPending.AddWasted(date);
    }
    FCountedOn.ForgetBefore(nowMs - TWaitingUnion::MemoryMs - 60'000);
}

void THistoryStore::CountClick()
{
    FPending.AddClick(FNow());
}

THistoryStore::TSaveResult
THistoryStore::write(const QString& fileName, const THistoryDays& days, std::chrono::milliseconds patience)
{
    TLockedFile file(fileName);
    // Refused before the lock is taken: another running copy is not kept waiting for a file nobody writes.
    if (const qint64 size = QFileInfo(fileName).size(); size > MaxFileSize)
        return {readFile(file).Failure, false, {}};
    if (!file.Lock(patience))
        return {file.ErrorString(), file.Busy(), {}};
    // Another running copy may have added its seconds since this one last read: they are kept, and this run's added.
    TRead read = readFile(file);
    if (!read.Text)
        return {read.Failure, false, {}};
    read.Text->Add(days);
    // Never written larger than it would be read.
    if (read.Text->Days().size() > MaxDays)
        return {tooLarge(QStringLiteral("%1 days with this run's").arg(read.Text->Days().size())), false, {}};
    if (!file.ReplaceWhole(read.Text->Bytes()))
        return {file.ErrorString(), false, {}};
    return {QString(), false, std::move(*read.Text)};
}

void THistoryStore::StartSave(std::function<void(const QString& failure)> finished)
{
    // A save that has ended but whose end the event loop has not brought yet is taken now, not taken for one under way.
    if (FSave.valid()) {
        if (FSave.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        finishSave();
    }
    if (FPending.IsEmpty() && FSaving.isEmpty())
        return;
    FSaving = added(FSaving, FPending.Days());
    FPending.Clear();
    FFinished = std::move(finished);
    FSave = std::async(std::launch::async, [this, fileName = FFileName, days = FSaving] {
        TSaveResult result = write(fileName, days, LockPatience);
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
    FError = result.Failure;
    if (result.Failure.isEmpty()) {
        FSaving.clear();
        setRead(std::move(result.Text), QString());
    }
    // A busy lock is no failure: the figures wait for the next save.
    if (const auto finished = std::exchange(FFinished, {}))
        finished(result.Busy ? QString() : result.Failure);
}

bool THistoryStore::Save()
{
    if (FSave.valid()) {
        FSave.wait();
        finishSave();
    }
    if (FPending.IsEmpty() && FSaving.isEmpty())
        return true;
    FSaving = added(FSaving, FPending.Days());
    FPending.Clear();
    TSaveResult result = write(FFileName, FSaving, LockPatience);
    FError = result.Failure;
    if (!FError.isEmpty())
        return false;
    FSaving.clear();
    setRead(std::move(result.Text), QString());
    return true;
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
