// SPDX-License-Identifier: Unlicense
// RunReport: the options of "quobble report", the files read under their lock, the report printed.
#include "app/ReportCommand.h"

#include "app/BusNames.h"
#include "app/SessionBus.h"
#include "core/HistoryStore.h"
#include "core/Report.h"
#include "platform/LockedFile.h"
#include "platform/Paths.h"
#include "platform/WindowMark.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

const QString ReportSummary
    = QStringLiteral("  report [--days N | --since DATE] [--format text|csv|json]\n"
                     "                      print the wasted time of a period and its causes\n");

const QString ReportHelp
    = QStringLiteral("Usage: quobble report [--days N | --since DATE] [--format text|csv|json]\n"
                     "Prints the wasted and total time of a period of days, the wasted share, and what the\n"
                     "time was wasted on (its causes: a command's name, the button, the switch, a program's\n"
                     "label), largest first. Reads the history in $XDG_DATA_HOME/Quobble (history.csv and\n"
                     "causes.csv); needs no window and no display.\n"
                     "\n"
                     "Options:\n"
                     "      --days N        the last N days, today among them (default: today alone)\n"
                     "      --since DATE    the days from DATE (YYYY-MM-DD) to today\n"
                     "      --format FORM   text (default), for people; csv, with a header; json, one object\n"
                     "  -h, --help          show this help and exit\n"
                     "\n"
                     "JSON keys: first, last (dates), days, wasted_seconds, total_seconds, wasted_percent,\n"
                     "causes (each: cause, wasted_seconds, percent of the wasted time). CSV columns: what\n"
                     "(wasted, total or cause), cause, seconds, percent.\n"
                     "\n"
                     "Exit status: 0; 1 when there is no record yet or it cannot be read; 125 on a wrong\n"
                     "option.\n");

namespace {

constexpr int ReportUsageError = 125;

int usage(const QString& problem)
{
    QTextStream(stderr) << QStringLiteral("quobble report: %1\nTry 'quobble report --help'.\n").arg(problem);
    return ReportUsageError;
}

int failed(const QString& problem)
{
    QTextStream(stderr) << QStringLiteral("quobble report: %1\n").arg(problem);
    return 1;
}

// A window that runs adds what it has counted and not saved yet to the files first, so a report never lags it. Asked
// only where a window holds its mark; a window that does not answer leaves the files as they are.
void askWindowToSave()
{
    const QByteArray address = SessionBusAddress();
    if (address.isEmpty() || !TWindowMark::Held(address))
        return;
    int argc = 1;
    char program[] = "quobble";
    char* argv[] = {program, nullptr};
    QCoreApplication application(argc, argv);
    TSessionBus session;
    const QDBusMessage save = QDBusMessage::createMethodCall(BusServiceName, BusObjectPath, BusInterfaceName,
                                                             QStringLiteral("SaveHistory"));
    // Longer than a save that waits for another running copy's lock takes.
    constexpr int SaveTimeoutMs = 10000;
    session.Connection().call(save, QDBus::Block, SaveTimeoutMs);
}

} // namespace

int RunReport(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption days(QStringLiteral("days"), QString(), QStringLiteral("N"));
    const QCommandLineOption since(QStringLiteral("since"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORM"),
                                    QStringLiteral("text"));
    parser.addOptions({help, days, since, format});
    if (!parser.parse(QStringList {QStringLiteral("quobble")} + arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << ReportHelp;
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(days) && parser.isSet(since))
        return usage(QStringLiteral("--days and --since both give the period; give one"));
    const QString form = parser.value(format);
    if (form != u"text" && form != u"csv" && form != u"json")
        return usage(QStringLiteral("--format is text, csv or json, not '%1'").arg(form));

    const QDate today = QDate::currentDate();
    TReportPeriod period = TReportPeriod::LastDays(today, 1);
    if (parser.isSet(days)) {
        bool number = false;
        const qint64 count = parser.value(days).toLongLong(&number);
        // Beyond the days the record may hold there is nothing more to report.
        if (!number || count < 1 || count > THistoryStore::MaxDays)
            return usage(QStringLiteral("--days takes a number of days from 1 to %1, not '%2'")
                             .arg(THistoryStore::MaxDays)
                             .arg(parser.value(days)));
        period = TReportPeriod::LastDays(today, count);
    } else if (parser.isSet(since)) {
        const QDate first = QDate::fromString(parser.value(since), Qt::ISODate);
        if (!first.isValid() || first > today)
            return usage(
                QStringLiteral("--since takes a date up to today as YYYY-MM-DD, not '%1'").arg(parser.value(since)));
        period = TReportPeriod::Since(first, today);
    }

    askWindowToSave();
    const QString fileName = DataFolderPath() + QStringLiteral("/history.csv");
    if (!QFileInfo::exists(fileName))
        return failed(QStringLiteral("no record yet: %1 does not exist (the Quobble window starts it)").arg(fileName));
    // Read under the lock the window's saves take, so the days and their causes are those of one save. A lock that
    // cannot be had (a read-only folder, a writer that holds on) does not stop the report: each file is replaced whole,
    // so either is read whole.
    TLockedFile history(fileName);
    history.Lock(THistoryStore::LockPatience);
    if (const qint64 size = QFileInfo(fileName).size(); size > THistoryStore::MaxFileSize)
        return failed(QStringLiteral("%1 holds %2 MB, more than a record of the days from 1900 to 2200 can")
                          .arg(fileName)
                          .arg(double(size) / 1e6, 0, 'f', 1));
    const std::optional<QByteArray> historyBytes = history.ReadWhole();
    if (!historyBytes)
        return failed(QStringLiteral("%1 cannot be read: %2").arg(fileName, history.ErrorString()));
    const THistoryText record = THistoryText::Parse(*historyBytes);
    if (record.Days().isEmpty())
        return failed(QStringLiteral("no record yet: %1 holds no days").arg(fileName));
    // The causes are summed as they are read: twenty years of them are never held whole. A causes file that cannot
    // be read leaves the wasted time whole, as "other".
    const TLockedFile causesFile(QFileInfo(fileName).dir().filePath(QStringLiteral("causes.csv")));
    QHash<QString, qint64> causes;
    if (QFileInfo(causesFile.FileName()).size() > THistoryStore::MaxCausesFileSize) {
        QTextStream(stderr)
            << QStringLiteral("quobble report: the causes are not shown: %1 is too large\n").arg(causesFile.FileName());
    } else if (const std::optional<QByteArray> causesBytes = causesFile.ReadWhole()) {
        causes = SumCauses(*causesBytes, period);
    } else {
        QTextStream(stderr) << QStringLiteral("quobble report: the causes are not shown: %1: %2\n")
                                   .arg(causesFile.FileName(), causesFile.ErrorString());
    }

    const TCauseReport report = MakeReport(record.Days(), causes, period);
    QTextStream out(stdout);
    if (form == u"json")
        out << QString::fromUtf8(ReportJson(report));
    else if (form == u"csv")
        out << QString::fromUtf8(ReportCsv(report));
    else
        out << ReportText(report);
    out.flush();
    return out.status() == QTextStream::Ok ? 0 : 1;
}
