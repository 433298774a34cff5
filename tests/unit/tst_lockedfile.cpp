// SPDX-License-Identifier: Unlicense
// A file replaced whole under the writers' turn: what a read gives, who may replace, and what a killed writer left;
// the lock that marks a running window.
#include "TestPaths.h"
#include "platform/LockedFile.h"
#include "platform/WindowMark.h"
#include "support/ReadOnlyMount.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

using std::chrono::milliseconds;

QStringList namesIn(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class tst_LockedFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readWhole_data();
    void readWhole();
    void turnsAreTaken();
    void replaceRefusesWhatIsNoRegularFile();
    void leftoverCopiesGoWithTheTurn();
    void readOnlyFileSystemIsNamed();
    void windowMarkIsHeldWhileTaken();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
};

void tst_LockedFile::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPath = FDir->filePath(QStringLiteral("QOB.INI"));
}

void tst_LockedFile::readWhole_data()
{
    // A missing file reads as empty, so a writer creates it; a file that cannot be read gives nothing, so a writer
    // never replaces it with what it does not know.
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray content("[Settings]\r\nLeft=1\0\xFF", 21);
    QTest::newRow("a file, byte for byte") << "file" << true << content;
    QTest::newRow("empty file") << "empty" << true << QByteArray();
    QTest::newRow("missing file") << "none" << true << QByteArray();
    QTest::newRow("through a symbolic link") << "link" << true << content;
    QTest::newRow("symbolic link to a missing file") << "dangling link" << true << QByteArray();
    QTest::newRow("directory") << "directory" << false << QByteArray();
    QTest::newRow("fifo") << "fifo" << false << QByteArray();
    QTest::newRow("larger than a file kept in memory") << "too large" << false << QByteArray();
}

void tst_LockedFile::readWhole()
{
    QFETCH(QString, place);
    QFETCH(bool, readable);
    QFETCH(QByteArray, bytes);
    const QString elsewhere = FDir->filePath(QStringLiteral("elsewhere"));
    if (place == QStringLiteral("file")) {
        writeBytes(FPath, bytes);
    } else if (place == QStringLiteral("empty")) {
        writeBytes(FPath, QByteArray());
    } else if (place == QStringLiteral("link")) {
        writeBytes(elsewhere, bytes);
        QVERIFY(QFile::link(elsewhere, FPath));
    } else if (place == QStringLiteral("dangling link")) {
        QVERIFY(QFile::link(elsewhere, FPath));
    } else if (place == QStringLiteral("directory")) {
        QVERIFY(QDir().mkdir(FPath));
    } else if (place == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(FPath).constData(), 0600), 0);
    } else if (place == QStringLiteral("too large")) {
        writeBytes(FPath, "[Settings]\n");
        QVERIFY(QFile::resize(FPath, TLockedFile::MaxSize + 1));
    }
    const std::optional<QByteArray> read = TLockedFile(FPath).ReadWhole();
    QCOMPARE(read.has_value(), readable);
    if (read)
        QCOMPARE(*read, bytes);
}

// One writer at a time: the second waits its bounded time and fails, may not replace, and leaves what the holder is
// writing alone; once the holder is gone it takes the turn at once.
void tst_LockedFile::turnsAreTaken()
{
    writeBytes(FPath, "old");
    const QString copy = FPath + QStringLiteral(".Ab12Cd");
    auto holder = std::make_unique<TLockedFile>(FPath);
    QVERIFY(holder->Lock());
    writeBytes(copy, "the holder's copy");

    TLockedFile second(FPath);
    QVERIFY(!second.Lock(milliseconds(20)));
    QVERIFY(!second.IsLocked());
    QVERIFY(!second.ReplaceWhole("second"));
    QCOMPARE(readBytes(FPath), QByteArray("old"));
    QVERIFY(QFile::exists(copy));

    QVERIFY(holder->ReplaceWhole("first"));
    QVERIFY(QFile::remove(copy));
    holder.reset();
    QCOMPARE(namesIn(FDir->path()), QStringList {QStringLiteral("QOB.INI")});
    QVERIFY(second.Lock(milliseconds(0)));
    QVERIFY(second.ReplaceWhole("second"));
    QCOMPARE(readBytes(FPath), QByteArray("second"));

    // Without the turn nothing is written, not even a new file.
    const QString other = FDir->filePath(QStringLiteral("other"));
    QVERIFY(!TLockedFile(other).ReplaceWhole("x"));
    QVERIFY(!QFile::exists(other));
}

// Renaming a new file over a FIFO or a directory would change what sits at the path; a replacement refuses.
void tst_LockedFile::replaceRefusesWhatIsNoRegularFile()
{
    QCOMPARE(::mkfifo(QFile::encodeName(FPath).constData(), 0600), 0);
    TLockedFile file(FPath);
    QVERIFY(file.Lock());
    QVERIFY(!file.ReplaceWhole("x"));
    struct stat status
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(FPath).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

// A copy left by a killed writer goes when the next turn is taken; files that only look similar stay, and so does a
// name of six lower-case letters, which a person more likely gave.
void tst_LockedFile::leftoverCopiesGoWithTheTurn()
{
    writeBytes(FPath, "[Settings]\nLeft=1\n");
    const QStringList copies
        = {QStringLiteral("QOB.INI.0badF0"), QStringLiteral("QOB.INI.zzzzz9"), QStringLiteral("QOB.INI.ABCDEF")};
    const QStringList lookAlikes
        = {QStringLiteral("QOB.INI.bak"),      QStringLiteral("QOB.INI.tmp"),    QStringLiteral("QOB.INI.0badF0.x"),
           QStringLiteral("OTHER.INI.0badF0"), QStringLiteral("QOB.INI.0b-dF0"), QStringLiteral("QOB.INI.0badF00"),
           QStringLiteral("qob.ini.0badF0"),   QStringLiteral("QOB.INI.backup")};
    for (const QString& name : copies + lookAlikes)
        writeBytes(FDir->filePath(name), "[Settings]\nLe");
    QVERIFY(QDir().mkdir(FDir->filePath(QStringLiteral("QOB.INI.Folder"))));

    TLockedFile file(FPath);
    QVERIFY(file.Lock());
    for (const QString& name : copies)
        QVERIFY2(!QFile::exists(FDir->filePath(name)), qPrintable(name));
    for (const QString& name : lookAlikes)
        QCOMPARE(readBytes(FDir->filePath(name)), QByteArray("[Settings]\nLe"));
    QVERIFY(QFileInfo(FDir->filePath(QStringLiteral("QOB.INI.Folder"))).isDir());
    QCOMPARE(readBytes(FPath), QByteArray("[Settings]\nLeft=1\n"));
}

// A file on a file system mounted read-only: the failure names that (QLockFile alone reports a missing permission),
// and the file stays as it was.
void tst_LockedFile::readOnlyFileSystemIsNamed()
{
    if (!ReadOnlyMountPossible())
        QSKIP("this system mounts nothing without privileges (unshare --user --mount fails)");
    QTemporaryDir staged;
    QTemporaryDir mountPoint;
    QVERIFY(staged.isValid() && mountPoint.isValid());
    writeBytes(staged.filePath(QStringLiteral("QOB.INI")), "[Settings]\nLimit=30\n");
    const QString file = mountPoint.filePath(QStringLiteral("QOB.INI"));
    QProcess writer;
    writer.start(QStringLiteral("unshare"),
                 ReadOnlyMountCommand(mountPoint.path(), staged.path(), {QStringLiteral(LOCKED_WRITER_PATH), file}));
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromLocal8Bit(writer.readAllStandardError()),
             QStringLiteral("Read-only file system (its lock file %1.lock cannot be made)\n").arg(file));
    QCOMPARE(writer.exitCode(), 1);
}

// The window's mark: held exactly while a window of that bus holds it, per bus, and "can't tell" (held) without a
// runtime folder, so a start then asks the bus.
void tst_LockedFile::windowMarkIsHeldWhileTaken()
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&saved] { qputenv("XDG_RUNTIME_DIR", saved); });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FDir->path()));
    const QByteArray bus = "unix:path=/run/user/1000/bus";
    QVERIFY(!TWindowMark::Held(bus));
    {
        const TWindowMark mark(bus);
        QVERIFY(mark.Taken());
        QVERIFY(TWindowMark::Held(bus));
        QVERIFY(!TWindowMark::Held("unix:path=/tmp/another-bus"));
        // A second window of the same bus cannot take it.
        const TWindowMark second(bus);
        QVERIFY(!second.Taken());
    }
    // The file stays; its lock went with the window.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 1);
    QVERIFY(!TWindowMark::Held(bus));
    qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY(TWindowMark::Held(bus));
}

QTEST_GUILESS_MAIN(tst_LockedFile)
#include "tst_lockedfile.moc"
