// SPDX-License-Identifier: Unlicense
// "quobble metrics": the history file read under its lock, the window asked whether anything waits, the text printed
// or put in a collector's folder.
#include "app/MetricsCommand.h"

#include "app/BusNames.h"
#include "app/CommandLine.h"
#include "app/SessionBus.h"
#include "core/Metrics.h"
#include "platform/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTextStream>
#include <cstdio>

const QString MetricsCommandHelpLine
    = QStringLiteral("  metrics [--textfile DIR]\n"
                     "                      print the record for Prometheus, or write it to DIR/quobble.prom\n");

// The exit statuses promised here are the ones RunMetrics returns, so a changed return there needs
// this text changed too.
const QString MetricsCommandHelp
    = QStringLiteral("Usage: quobble metrics [--textfile DIR]\n"
                     "Prints the whole record in Prometheus' text format: the wasted and counted seconds and\n"
                     "the clicks of every day as counters (quobble_wasted_seconds_total,\n"
                     "quobble_counted_seconds_total, quobble_clicks_total), whether anything waits in the\n"
                     "running window (quobble_waiting, 0 without one) and today's wasted share\n"
                     "(quobble_share_today_ratio), and where causes are recorded the wasted seconds by\n"
                     "cause (quobble_cause_wasted_seconds_total{cause=\"...\"}, a family of its own, so\n"
                     "that adding up the first never counts a second twice). The record is what the\n"
                     "window last saved, at most a minute old.\n"
                     "\n"
                     "Options:\n"
                     "      --textfile DIR  write DIR/quobble.prom instead, whole or not at all, for\n"
                     "                      node_exporter's --collector.textfile.directory=DIR\n"
                     "  -h, --help          show this help and exit\n"
                     "\n"
                     "Exit status: 0, 1 when the record cannot be read or the file written, 2 on a\n"
                     "mistake on the command line.\n");

namespace {

// How long the window may take to say whether it waits; a busy window reads as not waiting.
constexpr int MetricsAnswerTimeoutMs = 2000;

// Whether the running window waits now; false without one, or without a session bus.
bool windowWaits()
{
    // Local to the function, so the session object is gone again before the application object
    // RunMetrics made is destroyed.
    TSessionBus session;
    if (!session.Problem().isEmpty())
        return false;
    // The property is read with a plain Get call on the standard properties interface, which needs
    // no generated proxy for a single value.
    QDBusMessage get = QDBusMessage::createMethodCall(
        BusServiceName, BusObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Get takes the interface name first, then the property name; swapped, the call would fail and
    // read as not waiting.
    get << BusInterfaceName << QStringLiteral("Waiting");
    const QDBusReply<QDBusVariant> reply = session.Connection().call(get, QDBus::Block, MetricsAnswerTimeoutMs);
    // An error reply, a timeout among them, is not valid and gives false, so the metrics are still
    // printed when the window does not answer.
    return reply.isValid() && reply.value().variant().toBool();
}

} // namespace

int RunMetrics(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    // With this mode -textfile DIR means the same as --textfile DIR, instead of being split into
    // the short options t, e, x and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption textfile(QStringLiteral("textfile"), QString(), QStringLiteral("DIR"));
    parser.addOptions({help, textfile});
    // The parser skips the first entry as the program's name. The arguments come without one, so
    // it is put in front; otherwise the first real option would be lost.
    if (!parser.parse(QStringList {QStringLiteral("quobble")} + arguments) || !parser.positionalArguments().isEmpty()) {
        // Without a stray argument it was the parse that failed, as for --textfile with no DIR,
        // and the parser has the message. With one, as in "metrics today", that argument is named,
        // even if an option was wrong as well.
        const QString problem = parser.positionalArguments().isEmpty()
            ? parser.errorText()
            : QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        err << QStringLiteral("quobble metrics: %1\nTry 'quobble metrics --help'.\n").arg(problem);
        return UsageError;
    }
    // Answered before the record or the bus is touched, so help works without either. A mistake
    // beside --help still ends as a usage error above.
    if (parser.isSet(help)) {
        out << MetricsCommandHelp;
        return 0;
    }

    // The bus needs an application object.
    static int argc = 1;
    // QCoreApplication keeps references to argc and argv, so they must outlive it; being static
    // they do. The name is an array because argv needs writable characters.
    static char name[] = "quobble";
    static char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);

    const TRecordRead record = ReadRecord(DataFolderPath() + QStringLiteral("/history.csv"), true);
    if (!record.Failure.isEmpty()) {
        err << QStringLiteral("quobble metrics: %1\n").arg(record.Failure);
        return 1;
    }
    // Causes that cannot be read are left out; the figures of the days are whole without them.
    if (!record.CausesFailure.isEmpty())
        err << QStringLiteral("quobble metrics: the causes are left out: %1\n").arg(record.CausesFailure);
    TMetricsFigures figures;
    figures.Days = record.Days;
    figures.CauseWasted = record.CauseWasted;
    figures.Today = QDate::currentDate();
    // Asked only once the record has been read, so a failed read does not first wait up to two
    // seconds for the window.
    figures.Waiting = windowWaits();
    const QByteArray text = MetricsText(figures);

    if (parser.isSet(textfile)) {
        // An empty string means the file was written; anything else is the reason it was not.
        if (const QString failure = WriteMetricsTextfile(parser.value(textfile), text); !failure.isEmpty()) {
            err << QStringLiteral("quobble metrics: %1\n").arg(failure);
            return 1;
        }
        return 0;
    }
    // The bytes go to stdout past the text stream, unconverted. Flushing the stream first keeps
    // the order right should anything be written to it earlier.
    out.flush();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Small output may sit in the buffer until this flush, so a full disk can show up only here;
    // that gives status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
