// SPDX-License-Identifier: Unlicense
// The metrics text, the record read under its lock, and the textfile put in place.
#include "core/Metrics.h"

#include "core/Causes.h"
#include "core/HistoryStore.h"
#include "platform/LockedFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// HELP text escapes backslash and line feed only.
QByteArray helpText(const char* text)
{
    // Backslashes go first: in the other order the backslash that a line feed's escape brings in
    // would be doubled as well.
    return QByteArray(text).replace('\\', "\\\\").replace('\n', "\\n");
}

// Opens a metric; the caller appends its samples straight after, under the same name.
void metric(QByteArray& out, const char* name, const char* type, const char* help)
{
    out += QByteArray("# HELP ") + name + ' ' + helpText(help) + '\n';
    out += QByteArray("# TYPE ") + name + ' ' + type + '\n';
}

} // namespace

// Works in one pass over the original characters, so a backslash put in as an escape is never
// escaped again.
QString EscapeLabelValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'"')
            escaped += QStringLiteral("\\\"");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray MetricsText(const TMetricsFigures& figures)
{
    // An empty record has no first or last day to ask for, so it takes zero figures instead of a
    // sum.
    const TDayFigures all = figures.Days.isEmpty()
        ? TDayFigures()
        : SumOfDays(figures.Days, figures.Days.firstKey(), figures.Days.lastKey());
    // A day the record does not hold yet comes back as default figures, not as an error.
    const TDayFigures today = figures.Days.value(figures.Today);

    QByteArray out;
    metric(out, "quobble_wasted_seconds_total", "counter",
           "Seconds counted as waiting for the computer, over the whole record.");
    out += "quobble_wasted_seconds_total " + QByteArray::number(all.Wasted) + '\n';
    metric(out, "quobble_counted_seconds_total", "counter", "Seconds counted, over the whole record.");
    out += "quobble_counted_seconds_total " + QByteArray::number(all.Total) + '\n';
    metric(out, "quobble_clicks_total", "counter", "Completed clicks on the button, over the whole record.");
    out += "quobble_clicks_total " + QByteArray::number(all.Clicks) + '\n';
    // Without causes the HELP and TYPE lines are left out too, not just the samples.
    if (!figures.CauseWasted.isEmpty()) {
        metric(out, "quobble_cause_wasted_seconds_total", "counter",
               "Seconds counted as waiting, by what was waited for, over the whole record.");
        for (auto cause = figures.CauseWasted.begin(); cause != figures.CauseWasted.end(); ++cause)
            out += "quobble_cause_wasted_seconds_total{cause=\"" + EscapeLabelValue(cause.key()).toUtf8() + "\"} "
                + QByteArray::number(cause.value()) + '\n';
    }
    metric(out, "quobble_waiting", "gauge", "1 while anything waits in the running window, else 0.");
    out += QByteArray("quobble_waiting ") + (figures.Waiting ? '1' : '0') + '\n';
    metric(out, "quobble_share_today_ratio", "gauge", "The share of today's counted seconds that went into waiting.");
    // 900 wasted of 3600 counted seconds gives 0.25; the test keeps a day without counted time
    // from dividing by zero.
    const double share = today.Total > 0 ? double(today.Wasted) / double(today.Total) : 0.0;
    out += "quobble_share_today_ratio " + QByteArray::number(share, 'g', 6) + '\n';
    return out;
}

QMap<QString, qint64> SumAllCauses(const QByteArray& causesText)
{
    QMap<QString, qint64> summed;
    TCausesText::Read(causesText, [&](const QDate&, const QString& cause, qint64 seconds) {
        if (seconds > 0) {
            // A cause met for the first time starts at 0 here. The test for seconds comes before
            // this lookup, since the lookup itself would add an entry.
            qint64& count = summed[cause];
            count = AddCount(count, seconds);
        }
    });
    return summed;
}

TRecordRead ReadRecord(const QString& historyFile, bool withCauses)
{
    if (!QFileInfo::exists(historyFile))
        return {};
    // The size is checked before the lock is taken and before the whole file is brought into
    // memory.
    if (const qint64 size = QFileInfo(historyFile).size(); size > THistoryStore::MaxFileSize)
        return {{}, QStringLiteral("%1 is too large to be a record").arg(historyFile), {}, {}};
    std::optional<QByteArray> bytes;
    std::optional<QByteArray> causesBytes;
    QString causesFailure;
    {
        // The lock is held for the reads alone: a window's save waits for the bytes to be copied, not for the parse.
        TLockedFile file(historyFile);
        if (!file.Lock(THistoryStore::LockPatience))
            return {{},
                    QStringLiteral("%1 cannot be read under its lock: %2").arg(historyFile, file.ErrorString()),
                    {},
                    {}};
        bytes = file.ReadWhole();
        if (!bytes)
            return {{}, QStringLiteral("%1: %2").arg(historyFile, file.ErrorString()), {}, {}};
        if (withCauses) {
            // This object is never locked itself: the lock on the history file, still held here,
            // covers both reads.
            const TLockedFile causes(QFileInfo(historyFile).dir().filePath(QStringLiteral("causes.csv")));
            if (!QFileInfo::exists(causes.FileName())) {
                // Empty bytes rather than none: a missing causes file is no failure and sums to an
                // empty map.
                causesBytes = QByteArray();
            } else if (QFileInfo(causes.FileName()).size() > THistoryStore::MaxCausesFileSize) {
                causesFailure = QStringLiteral("%1 is too large to be a record of causes").arg(causes.FileName());
            } else {
                causesBytes = causes.ReadWhole();
                if (!causesBytes)
                    causesFailure = QStringLiteral("%1: %2").arg(causes.FileName(), causes.ErrorString());
            }
        }
    }
    // The lock is released by now. The bytes are present, as a failed read has already returned.
    THistoryText text = THistoryText::Parse(*bytes);
    // A second limit, on days rather than bytes, which can be checked only once the text is
    // parsed.
    if (text.Days().size() > THistoryStore::MaxDays)
        return {{}, QStringLiteral("%1 is too large to be a record").arg(historyFile), {}, {}};
    // Causes not asked for, too large or unreadable all give an empty map; only the last two come
    // with a failure text.
    return {text.Days(), QString(), causesBytes ? SumAllCauses(*causesBytes) : QMap<QString, qint64>(), causesFailure};
}

QString WriteMetricsTextfile(const QString& folder, const QByteArray& text)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    const QString failure = SaveWhole(QDir(folder).filePath(MetricsTextfileName), text);
    return failure.isEmpty() ? QString()
                             : QStringLiteral("%1: %2").arg(QDir(folder).filePath(MetricsTextfileName), failure);
}

TMetricsTextfile::TMetricsTextfile(QString folder, QString historyFile)
    : FFolder(std::move(folder)), FHistoryFile(std::move(historyFile))
{ }

TMetricsTextfile::~TMetricsTextfile()
{
    // The result is dropped here, so an owner who wants the last write's failure calls Wait before
    // destruction.
    Wait();
}

// FWrite has no lock of its own, so calls of Refresh and Wait on one object must not overlap.
bool TMetricsTextfile::Refresh(bool waiting, const QDate& today)
{
    using namespace std::chrono_literals;
    // A wait of zero seconds only asks for the state and does not block. The future is invalid
    // before the first Refresh and after a Wait.
    if (FWrite.valid() && FWrite.wait_for(0s) != std::future_status::ready)
        return false;
    // The async policy matters: a deferred task would never be reported ready, so each later
    // Refresh would be skipped until a Wait. The task works on copies and touches no member.
    // Assigning the new future discards the result of a finished write that no Wait has fetched.
    FWrite = std::async(std::launch::async, [folder = FFolder, history = FHistoryFile, waiting, today] {
        TMetricsFigures figures;
        TRecordRead read = ReadRecord(history, true);
        // An unreadable record writes nothing: counters that fell to 0 would read as a reset to the collector. The
        // causes of one that cannot be read are left out (their series go stale) rather than every figure with them.
        if (!read.Failure.isEmpty())
            return read.Failure;
        figures.Days = std::move(read.Days);
        figures.CauseWasted = std::move(read.CauseWasted);
        figures.Today = today;
        figures.Waiting = waiting;
        const QString failure = WriteMetricsTextfile(folder, MetricsText(figures));
        // A failed write outranks the causes' failure, which is reported only when the file itself
        // was written.
        return failure.isEmpty() && !read.CausesFailure.isEmpty()
            ? QStringLiteral("the causes are left out: %1").arg(read.CausesFailure)
            : failure;
    });
    return true;
}

QString TMetricsTextfile::Wait()
{
    // Fetching the result empties the future, so a failure is told once: a second Wait without a
    // Refresh between gives an empty text.
    return FWrite.valid() ? FWrite.get() : QString();
}
