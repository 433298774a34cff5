// SPDX-License-Identifier: Unlicense
// FuzzHistoryText: reading, writing back, adding up, scaling and exporting one history text.
#include "fuzz/FuzzHistoryText.h"

#include "core/Causes.h"
#include "core/Counting.h"
#include "core/History.h"
#include "core/HistoryScale.h"

namespace {

// Both ends are allowed: 0 and MaxHistoryCount itself pass. The counts are not compared with each
// other, so Wasted above Total is not reported here.
bool inRange(const TDayFigures& figures)
{
    for (const qint64 count : {figures.Wasted, figures.Total, figures.Clicks}) {
        if (count < 0 || count > MaxHistoryCount)
            return false;
    }
    return true;
}

QString checkScale(const THistoryDays& days)
{
    // Starting from 0 means an empty history still asks for a scale, the one above 0 seconds.
    qint64 most = 0;
    for (const TDayFigures& figures : days)
        most = std::max(most, figures.Total);
    const THourScale scale = THourScale::Above(most);
    // The top may equal the largest total but not lie below it, or the tallest bar would not fit
    // the chart.
    if (scale.Steps < 1 || scale.Steps > 4 || scale.HoursPerStep < 1 || scale.TopSeconds() < most)
        return QStringLiteral("the scale above %1 s is %2 x %3 h").arg(most).arg(scale.Steps).arg(scale.HoursPerStep);
    for (const TDayFigures& figures : days) {
        // One pixel is the smallest chart and tests rounding at its hardest; a bar may be 0 or the
        // full height, never outside.
        for (const int pixels : {1, 179, 2000}) {
            for (const qint64 count : {figures.Wasted, figures.Total}) {
                const int height = ScaledHeight(count, scale.TopSeconds(), pixels);
                if (height < 0 || height > pixels)
                    return QStringLiteral("%1 s is %2 of %3 pixels").arg(count).arg(height).arg(pixels);
            }
        }
        // inRange lets Wasted exceed Total and Total be 0, so the share has to stay within 0 to
        // 100 for such pairs too.
        const int share = WastedPercent64(figures.Wasted, figures.Total);
        if (share < 0 || share > 100 || FormatHours(figures.Total).isEmpty())
            return QStringLiteral("the share of %1 in %2 is %3").arg(figures.Wasted).arg(figures.Total).arg(share);
    }
    return QString();
}

// The export as a strict CSV reader takes it: CR LF after every line, the header, then one line of four cells per
// day, each a date or a count.
QString checkExport(const THistoryDays& days)
{
    const QByteArray csv = THistoryText::ExportBytes(days);
    if (!csv.endsWith("\r\n"))
        return QStringLiteral("the export does not end its last line");
    // Only the last LF is cut off, so split yields no empty last row and every row keeps its CR:
    // "a\r\nb\r\n" becomes "a\r" and "b\r".
    const QList<QByteArray> rows = csv.chopped(1).split('\n');
    if (rows.size() != days.size() + 1 || rows.first() != THistoryText::Header + '\r')
        return QStringLiteral("the export has %1 lines for %2 days").arg(rows.size()).arg(days.size());
    // Row 0 is the header, compared whole above, so the cell rules start with the first day.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (!rows[i].endsWith('\r'))
            return QStringLiteral("export line %1 does not end in CR LF").arg(i);
        const QList<QByteArray> cells = rows[i].chopped(1).split(',');
        if (cells.size() != 4)
            return QStringLiteral("export line %1 has %2 cells").arg(i).arg(cells.size());
        for (const QByteArray& cell : cells) {
            // The empty test comes first because cell[0] needs a byte. A minus is allowed inside a
            // cell but not in front: 2024-01-05 passes, -5 does not.
            if (cell.isEmpty() || QByteArrayView("=+-@\t\r\"").contains(cell[0])
                || !std::all_of(cell.begin(), cell.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
                return QStringLiteral("export line %1 has the cell \"%2\"").arg(i).arg(QString::fromLatin1(cell));
        }
    }
    return QString();
}

// The limit per day is a parameter because the two callers differ: causes just parsed have no
// limit here, causes added up are held to MaxCausesPerDay.
QString checkCauseNames(const TCauseDays& days, qsizetype mostPerDay)
{
    for (auto day = days.begin(); day != days.end(); ++day) {
        if (!day.key().isValid() || day->size() > mostPerDay)
            return QStringLiteral("%1 has %2 causes").arg(day.key().toString(Qt::ISODate)).arg(day->size());
        for (auto cause = day->begin(); cause != day->end(); ++cause) {
            const QString& name = cause.key();
            if (cause.value() < 0 || cause.value() > MaxHistoryCount)
                return QStringLiteral("the cause %1 counts %2").arg(name).arg(cause.value());
            // The empty test guards front(). A leading =, +, -, @ or blank and any control
            // character are refused, while the same signs further inside a name are fine.
            if (name.isEmpty() || name.size() > MaxCauseLength || QStringView(u"=+-@ ").contains(name.front())
                || std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
                return QStringLiteral("the cause \"%1\" is not clean").arg(name);
        }
    }
    return QString();
}

// The causes file's reader on the same bytes: clean causes in range, written back as read, added up within range and
// the most a day keeps, and an export a strict CSV reader takes with no cell a spreadsheet would run.
QString checkCauses(QByteArrayView data)
{
    const TCausesText text = TCausesText::Parse(data.toByteArray());
    if (const QString fault = checkCauseNames(text.Days(), std::numeric_limits<qsizetype>::max()); !fault.isEmpty())
        return fault;
    // The first writing may differ from the input bytes, so those are not compared. From then on
    // nothing may change: parsing the written bytes gives equal days and foreign lines, and
    // writing them again gives equal bytes.
    const QByteArray bytes = text.Bytes();
    const TCausesText again = TCausesText::Parse(bytes);
    if (again.Days() != text.Days() || again.ForeignLines() != text.ForeignLines())
        return QStringLiteral("the causes written do not read back the same");
    if (again.Bytes() != bytes)
        return QStringLiteral("writing the causes read back changes the file");
    // The sum is made in a copy, as the export below still needs the days as they were parsed.
    TCausesText doubled = text;
    doubled.Add(text.Days());
    if (const QString fault = checkCauseNames(doubled.Days(), MaxCausesPerDay); !fault.isEmpty())
        return QStringLiteral("added up: ") + fault;
    const QByteArray csv = TCausesText::ExportBytes(text.Days());
    if (!csv.endsWith("\r\n"))
        return QStringLiteral("the export of the causes does not end its last line");
    const QList<QByteArray> rows = csv.chopped(1).split('\n');
    for (qsizetype i = 1; i < rows.size(); ++i) {
        // The last byte, the CR tested below, is cut off before the row is split into its three
        // fields. A row CsvFields cannot read gives an empty result, so the cells are used only
        // after that test.
        const auto cells = CsvFields(QByteArrayView(rows[i]).chopped(1), ',', 3);
        if (!rows[i].endsWith('\r') || !cells)
            return QStringLiteral("export line %1 of the causes does not read").arg(i);
        for (const QByteArray& cell : *cells) {
            // Only the first byte is restricted, unlike in checkExport, because a cause is free
            // text and may hold letters or quotes.
            if (cell.isEmpty() || QByteArrayView("=+-@\t\r").contains(cell[0]))
                return QStringLiteral("export line %1 of the causes has the cell \"%2\"")
                    .arg(i)
                    .arg(QString::fromUtf8(cell));
        }
    }
    return QString();
}

} // namespace

// The bytes go through the causes reader first, then the history reader, and the first fault ends
// the run. Each later check relies on the ones before: the sums start from days already known to
// be in range.
QString FuzzHistoryText(QByteArrayView data)
{
    if (const QString fault = checkCauses(data); !fault.isEmpty())
        return fault;

    const THistoryText text = THistoryText::Parse(data.toByteArray());
    for (auto day = text.Days().begin(); day != text.Days().end(); ++day) {
        if (!day.key().isValid() || !inRange(day.value()))
            return QStringLiteral("%1 reads out of range").arg(day.key().toString(Qt::ISODate));
    }

    // As with the causes, stability is asked of the written form and not of the input.
    const QByteArray bytes = text.Bytes();
    const THistoryText again = THistoryText::Parse(bytes);
    if (again.Days() != text.Days())
        return QStringLiteral("the days written do not read back the same");
    if (again.ForeignLines() != text.ForeignLines())
        return QStringLiteral("the unread lines written do not read back the same");
    if (again.Bytes() != bytes)
        return QStringLiteral("writing what was read back changes the file");
    // One line feed each for the header, the days and the foreign lines: two days and one foreign
    // line make four. This catches a loss or repeat that parsing would hide, such as the same day
    // written twice.
    if (bytes.count('\n') != 1 + text.Days().size() + text.ForeignLines().size())
        return QStringLiteral("a line was written twice or not at all");

    // Adding the days to themselves doubles every count, so any count above half of
    // MaxHistoryCount would leave the range by plain addition.
    THistoryText doubled = text;
    doubled.Add(text.Days());
    for (const TDayFigures& figures : doubled.Days()) {
        if (!inRange(figures))
            return QStringLiteral("a sum left the range");
    }
    // The span covers all years of four digits, so the total runs over many days at once and can
    // pass the limit even where each single day keeps it.
    if (!inRange(SumOfDays(doubled.Days(), QDate(1, 1, 1), QDate(9999, 12, 31))))
        return QStringLiteral("the total of all days left the range");

    // The scale is tried on the doubled days for their larger figures, the export on the days as
    // parsed.
    if (const QString fault = checkScale(doubled.Days()); !fault.isEmpty())
        return fault;
    return checkExport(text.Days());
}
