// SPDX-License-Identifier: Unlicense
// Where the program keeps its files, for every way the environment can name (or fail to name) the folders.
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace {

// Marks a variable that is to be absent from the environment, which is a different case from one
// set to an empty value; the rows write the latter as QByteArray().
const QByteArray Unset = "<unset>";

// Changes the environment of the whole process, so a caller needs a TEnvironment alive first to
// undo it.
void setVariable(const char* name, const QByteArray& value)
{
    if (value == Unset)
        qunsetenv(name);
    else
        qputenv(name, value);
}

// The home folder the password database gives this user, as the system tool reports it.
QString passwordHome()
{
    // Looks the user up by real user id and not through HOME, so the answer holds while a row has
    // HOME unset or changed. A missing entry, or a directory that is null or not absolute, gives
    // "/".
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
        ? QString::fromLocal8Bit(entry->pw_dir)
        : QStringLiteral("/");
}

// Puts the three variables back as they were, set or not.
class TEnvironment
{
public:
    TEnvironment()
    {
        // qgetenv returns an empty array both for an unset and for an empty variable, so the check
        // beforehand is what keeps the two apart.
        for (const char* name : Names)
            FValues.append(qEnvironmentVariableIsSet(name) ? qgetenv(name) : Unset);
    }
    // Runs also when a failed QCOMPARE returns early from the test, so one row's folders do not
    // leak into the next.
    ~TEnvironment()
    {
        // Values pair with names by index: FValues was filled in the order of Names.
        for (qsizetype i = 0; i < FValues.size(); ++i)
            setVariable(Names[i], FValues[i]);
    }

private:
    // A variable that a test changes must be listed here, or its change outlives the test.
    static constexpr const char* Names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
    QList<QByteArray> FValues;
};

} // namespace

class tst_Paths : public QObject
{
    Q_OBJECT

private slots:
    void folders_data();
    void folders();
    void noFolderIsCreated();
};

void tst_Paths::folders_data()
{
    // "<passwd>" in the expected path stands for the home folder of the password database.
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");

    const QByteArray config = "XDG_CONFIG_HOME";
    const QByteArray data = "XDG_DATA_HOME";
    const QString settings = QStringLiteral("/Quobble/QOB.INI");
    QTest::newRow("config: absolute") << config << QByteArray("/xdg/config") << QByteArray("/home/u")
                                      << "/xdg/config" + settings;
    QTest::newRow("config: absolute with a trailing slash")
        << config << QByteArray("/xdg/config/") << QByteArray("/home/u") << "/xdg/config" + settings;
    QTest::newRow("config: unset") << config << Unset << QByteArray("/home/u") << "/home/u/.config" + settings;
    // Set but empty falls back to the home folder just as unset does.
    QTest::newRow("config: empty") << config << QByteArray() << QByteArray("/home/u") << "/home/u/.config" + settings;
    QTest::newRow("config: relative is ignored")
        << config << QByteArray("relative/config") << QByteArray("/home/u") << "/home/u/.config" + settings;
    // The home folder ends in a slash here, and the expected path still has only one before
    // .config.
    QTest::newRow("config: a tilde is not expanded, so relative")
        << config << QByteArray("~/config") << QByteArray("/home/u/") << "/home/u/.config" + settings;
    QTest::newRow("config: no HOME") << config << Unset << Unset << "<passwd>/.config" + settings;
    QTest::newRow("config: empty HOME") << config << Unset << QByteArray() << "<passwd>/.config" + settings;
    // Both variables are relative, so both are passed over and the password database decides.
    QTest::newRow("config: relative HOME")
        << config << QByteArray("relative") << QByteArray("home/u") << "<passwd>/.config" + settings;
    // An absolute folder is enough by itself; HOME is not needed then.
    QTest::newRow("config: absolute without HOME")
        << config << QByteArray("/xdg/config") << Unset << "/xdg/config" + settings;

    QTest::newRow("data: absolute") << data << QByteArray("/xdg/data") << QByteArray("/home/u")
                                    << QStringLiteral("/xdg/data/Quobble");
    QTest::newRow("data: unset") << data << Unset << QByteArray("/home/u")
                                 << QStringLiteral("/home/u/.local/share/Quobble");
    QTest::newRow("data: relative is ignored")
        << data << QByteArray("data") << QByteArray("/home/u") << QStringLiteral("/home/u/.local/share/Quobble");
    QTest::newRow("data: no HOME") << data << Unset << Unset << QStringLiteral("<passwd>/.local/share/Quobble");
    QTest::newRow("data: relative HOME") << data << QByteArray() << QByteArray(".")
                                         << QStringLiteral("<passwd>/.local/share/Quobble");
}

void tst_Paths::folders()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    // Must be a named object created before the first setVariable: it records the values at this
    // point and restores them when the function ends.
    const TEnvironment saved;
    // The other folder's variable points somewhere else, to show that each folder reads its own.
    setVariable("XDG_CONFIG_HOME", variable == "XDG_CONFIG_HOME" ? value : QByteArray("/not/this/one"));
    setVariable("XDG_DATA_HOME", variable == "XDG_DATA_HOME" ? value : QByteArray("/not/this/one"));
    setVariable("HOME", home);

    const QString path = variable == "XDG_CONFIG_HOME" ? SettingsFilePath() : DataFolderPath();
    QString wanted = expected;
    // A home of "/" is replaced by nothing, since the expected text brings its own slash:
    // "<passwd>/.config" becomes "/.config", not "//.config".
    wanted.replace(QStringLiteral("<passwd>"), passwordHome() == QStringLiteral("/") ? QString() : passwordHome());
    QCOMPARE(path, wanted);
}

// Asking for a path must leave the disk alone: both base folders exist and start empty, so a
// Quobble folder made by either call would show up in them.
void tst_Paths::noFolderIsCreated()
{
    const TEnvironment saved;
    QTemporaryDir config;
    QTemporaryDir data;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QCOMPARE(SettingsFilePath(), config.path() + QStringLiteral("/Quobble/QOB.INI"));
    QCOMPARE(DataFolderPath(), data.path() + QStringLiteral("/Quobble"));
    QVERIFY(QDir(config.path()).isEmpty());
    QVERIFY(QDir(data.path()).isEmpty());
}

QTEST_GUILESS_MAIN(tst_Paths)
#include "tst_paths.moc"
