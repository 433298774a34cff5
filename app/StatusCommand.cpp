// SPDX-License-Identifier: Unlicense
// "quobble status --format ... --follow": the window's properties read once, then kept by the signal of their
// changes and the bus's news of the window's coming and going, each change printed as one line.
#include "app/StatusCommand.h"

#include "app/BusNames.h"
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/PropertiesProxy.h"
#include "app/SessionBus.h"
#include "core/IniFile.h"
#include "core/Metrics.h"
#include "core/PanelText.h"
#include "core/Settings.h"
#include "platform/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

// Turns the window's D-Bus properties into status lines, for one read or for as long as a follower
// runs. RunStatus checks the arguments, connects to the session bus, then either makes one
// blocking GetAll or hands over to a TStatusFollower and the event loop. Both ways give lineOf a
// map of properties, in which an empty map stands for no window. The short and json lines also
// need the day's alarm, which TTodayAlarm works out from files on disk and not from the window.
// The follower's handlers update its map and lead to show, which compares the line with the last
// one before printing it.
const QString StatusCommandHelpLine = QStringLiteral(
    "  status [--format long|short|json] [--follow]\n"
    "                      print the window's wasted and total time, the share, and what it waits for\n");

const QString StatusCommandHelp
    = QStringLiteral("Usage: quobble status [--format long|short|json] [--follow]\n"
                     "Prints the window's figures. Exits with 1 when no window runs (after printing the\n"
                     "line of no window in the short and json forms), or when there is no session bus to\n"
                     "find one on.\n"
                     "\n"
                     "Options:\n"
                     "      --format FORM   long (the default): the wasted and total time, the wasted share,\n"
                     "                      and whether anything waits now, with what it waits for (each\n"
                     "                      label cut to 60 characters);\n"
                     "                      short: \"12m 10%\", the wasted time and share, empty without a window;\n"
                     "                      json: one line for waybar's custom modules (\"return-type\": \"json\"):\n"
                     "                      text (the short form), tooltip, class (waiting while anything\n"
                     "                      waits, else alarm when today's share has reached the limit, else\n"
                     "                      idle) and percentage\n"
                     "      --follow        print a line at once and another on each change (at most one a\n"
                     "                      second; while nothing waits, the long form's total moves once a\n"
                     "                      minute), for waybar's exec without interval, polybar's tail = true\n"
                     "                      and i3blocks' interval=persist; waits for a window that is not\n"
                     "                      there yet and through its restarts, and ends when the panel does\n"
                     "  -h, --help          show this help and exit\n");

namespace {

// How long a window may take to give its figures; a busy one is as good as gone.
constexpr int StatusAnswerTimeoutMs = 5000;

// The order must match the list of form names in RunStatus, whose index is cast to this type:
// "json" is at index 2, which is fmJson.
enum TFormat { fmLong, fmShort, fmJson };

void writeOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Into a pipe stdout is buffered in full, so without the flush a panel would see nothing until
    // many lines had gathered.
    std::fflush(stdout);
}

// Whether today's share in the record has reached the limit in the settings; the files are read again only when
// they change, which the window's save does once a minute.
class TTodayAlarm
{
public:
    bool Reached()
    {
        const QString history = DataFolderPath() + QStringLiteral("/history.csv");
        const QString settings = SettingsFilePath();
        const QDate today = QDate::currentDate();
        // Both times are taken before the files are read: a save that lands in between leaves an
        // older time here, so the next call reads again.
        const QDateTime historyTime = QFileInfo(history).lastModified();
        const QDateTime settingsTime = QFileInfo(settings).lastModified();
        // The date is part of the key because midnight changes the answer even when neither file
        // does. FToday starts as an invalid date, so the first call reads the files.
        if (today == FToday && historyTime == FHistoryTime && settingsTime == FSettingsTime)
            return FReached;
        FToday = today;
        FHistoryTime = historyTime;
        FSettingsTime = settingsTime;
        const qint32 limit
            = TIniFile(settings).ReadInteger(QStringLiteral("Settings"), QStringLiteral("Limit"), DefaultLimit);
        // A day without an entry gives default figures, so a new day needs no case of its own.
        const TDayFigures figures = ReadRecord(history).Days.value(today);
        FReached = ShareReached(figures.Wasted, figures.Total, limit);
        return FReached;
    }

private:
    QDate FToday;
    QDateTime FHistoryTime;
    QDateTime FSettingsTime;
    bool FReached = false;
};

QString longLine(const QVariantMap& values)
{
    // A property missing from the map reads as 0, false or an empty list. The percentage is the
    // window's own and is not worked out again here.
    return StatusLine(
        values.value(QStringLiteral("WastedSeconds")).toUInt(), values.value(QStringLiteral("TotalSeconds")).toUInt(),
        values.value(QStringLiteral("Percent")).toUInt(), values.value(QStringLiteral("Waiting")).toBool(),
        values.value(QStringLiteral("Labels")).toStringList());
}

// The line of one state of the window; values empty when no window runs.
QByteArray lineOf(TFormat format, const QVariantMap& values, TTodayAlarm& alarm)
{
    // The long form returns before the alarm is asked, so it never touches the history or settings
    // files.
    if (format == fmLong)
        return values.isEmpty() ? QByteArray() : longLine(values).toLocal8Bit() + '\n';
    TPanelState state;
    state.WindowRuns = !values.isEmpty();
    state.Waiting = values.value(QStringLiteral("Waiting")).toBool();
    state.WastedSeconds = values.value(QStringLiteral("WastedSeconds")).toUInt();
    state.TotalSeconds = values.value(QStringLiteral("TotalSeconds")).toUInt();
    state.Percent = values.value(QStringLiteral("Percent")).toUInt();
    state.Labels = values.value(QStringLiteral("Labels")).toStringList();
    // Asked even when no window runs, since the record on disk outlives the window.
    state.TodayAtLimit = alarm.Reached();
    // Only the short text gets its line end here. Without a window it is still a line to print: an
    // empty text becomes "\n", one byte, which show does not take for empty and which blanks the
    // panel.
    return format == fmJson ? PanelJson(state) : PanelText(state).toUtf8() + '\n';
}

// Follows the window on the bus: its properties asked for when it appears, then kept by their changes alone.
class TStatusFollower : public QObject
{
public:
    TStatusFollower(const QDBusConnection& bus, TFormat format)
        : FFormat(format)
        , FProperties(BusServiceName, BusObjectPath, bus)
        , FWatcher(BusServiceName, bus, QDBusServiceWatcher::WatchForOwnerChange)
    {
        FProperties.setTimeout(StatusAnswerTimeoutMs);
        connect(&FProperties, &TPropertiesProxy::PropertiesChanged, this, &TStatusFollower::WindowPropertiesChanged);
        connect(&FWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TStatusFollower::WindowOwnerChanged);
        // Asked after the watcher is connected, so a window that takes the name from here on is
        // announced by serviceOwnerChanged.
        if (bus.interface()->isServiceRegistered(BusServiceName))
            askAll();
        else
            show();
    }

private:
    void WindowOwnerChanged(const QString&, const QString&, const QString& newOwner)
    {
        // The figures belong to the owner that left and must not be merged with the changes of the
        // next one.
        FValues.clear();
        if (newOwner.isEmpty())
            show();
        else
            askAll();
    }

    void WindowPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
    {
        // The signal names the interface it speaks for, and an object may carry several.
        if (interface != BusInterfaceName)
            return;
        // A window whose figures could not be read when it appeared (too busy to answer) is asked again.
        if (FValues.isEmpty() || !invalidated.isEmpty()) {
            // An invalidated property comes as a name without its value, so only a full read can
            // bring the map up to date.
            askAll();
            return;
        }
        // The signal carries just the properties that changed; the others keep the values they
        // had.
        for (auto value = changed.begin(); value != changed.end(); ++value)
            FValues.insert(value.key(), value.value());
        show();
    }

    void askAll()
    {
        // One call at a time: signals that arrive before the answer do not pile up further calls.
        if (FAsking)
            return;
        FAsking = true;
        auto* call = new QDBusPendingCallWatcher(FProperties.GetAll(BusInterfaceName), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, &TStatusFollower::AllAnswered);
    }

    void AllAnswered(QDBusPendingCallWatcher* call)
    {
        // The watcher is still emitting its signal here, so it is deleted later from the event
        // loop, and the reply can be read from it below.
        call->deleteLater();
        FAsking = false;
        const QDBusPendingReply<QVariantMap> reply = *call;
        // A window that went meanwhile is said by the bus's news of it.
        if (!reply.isError())
            FValues = reply.value();
        // Shown after an error too: with the map still empty, the panel forms print their line of
        // no window, and the next change signal asks again.
        show();
    }

    void show()
    {
        const QByteArray line = lineOf(FFormat, FValues, FAlarm);
        // The long form has no line for no window; a panel's line is printed only when it changed.
        if (line.isEmpty() || line == FLast)
            return;
        // The long form returns above while no window runs and leaves this as it was, so a window
        // that comes back with the same figures prints nothing new.
        FLast = line;
        writeOut(line);
    }

    TFormat FFormat;
    TPropertiesProxy FProperties;
    QDBusServiceWatcher FWatcher;
    // Empty while no window runs or its figures are not known yet; filled whole by GetAll, then
    // merged change by change.
    QVariantMap FValues;
    QByteArray FLast;
    TTodayAlarm FAlarm;
    // True from the sending of GetAll until AllAnswered.
    bool FAsking = false;
};

} // namespace

int RunStatus(const QStringList& arguments)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    // Makes "-follow" mean the same as "--follow" instead of a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORM"),
                                    QStringLiteral("long"));
    const QCommandLineOption follow(QStringLiteral("follow"));
    parser.addOptions({help, format, follow});
    const auto usage = [&err](const QString& problem) {
        err << QStringLiteral("quobble status: %1\nTry 'quobble status --help'.\n").arg(problem);
        return UsageError;
    };
    // The parser skips the first word as the program's name, which the arguments lack, so one is
    // put in front. Unlike process(), parse() returns on an error and leaves the message and exit
    // status to this command.
    if (!parser.parse(QStringList {QStringLiteral("quobble")} + arguments))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        QTextStream(stdout) << StatusCommandHelp;
        return 0;
    }
    const QStringList forms {QStringLiteral("long"), QStringLiteral("short"), QStringLiteral("json")};
    const qsizetype form = forms.indexOf(parser.value(format));
    if (form < 0)
        return usage(QStringLiteral("--format takes long, short or json, not '%1'").arg(parser.value(format)));

    // QCoreApplication keeps a reference to argc and the pointer to argv, so both must live as
    // long as it does; static storage ensures that.
    static int argc = 1;
    static char name[] = "quobble";
    static char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    TSessionBus session;
    // Problem makes the connection on its first use, so it has to come after the application
    // object; Connection below returns the same one.
    if (const QString problem = session.Problem(); !problem.isEmpty()) {
        err << QStringLiteral("quobble status: %1; %2\n").arg(problem, TSessionBus::HowToGetOne());
        return 1;
    }
    const QDBusConnection bus = session.Connection();
    if (parser.isSet(follow)) {
        // Lives on this frame while the event loop runs, and goes before the session and the
        // application it depends on.
        const TStatusFollower follower(bus, TFormat(form));
        return QCoreApplication::exec();
    }

    TPropertiesProxy properties(BusServiceName, BusObjectPath, bus);
    properties.setTimeout(StatusAnswerTimeoutMs);
    // Turning the pending call into a QDBusReply blocks until the answer, an error or the timeout.
    const QDBusReply<QVariantMap> reply = properties.GetAll(BusInterfaceName);
    TTodayAlarm alarm;
    // Printed before the error is looked at, so a panel gets its line of no window even when the
    // exit status is 1.
    writeOut(lineOf(TFormat(form), reply.isValid() ? reply.value() : QVariantMap(), alarm));
    if (reply.isValid())
        return 0;
    // For the panel forms a missing window is an ordinary state already told on standard output;
    // other errors are reported in every form.
    if (form == fmLong || reply.error().type() != QDBusError::ServiceUnknown)
        err << QStringLiteral("quobble status: %1\n")
                   .arg(reply.error().type() == QDBusError::ServiceUnknown
                            ? QStringLiteral("no Quobble window runs in this session")
                            : reply.error().message());
    return 1;
}
