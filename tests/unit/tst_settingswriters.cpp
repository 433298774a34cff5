// SPDX-License-Identifier: Unlicense
// Programs closing as Quobble does, writing the settings file: one after the other, at once, killed while they
// write, and short of memory.
#include "TestPaths.h"
#include "core/IniFile.h"
#include "platform/LockedFile.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/resource.h>

class tst_SettingsWriters : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void lastOfTwoWritersWins();
    void concurrentWritersTakeTurns();
    void killedWriterLeavesWholeFile();
    void fileLargerThanTheMemoryAtHand();

private:
    void runWriter(const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
};

void tst_SettingsWriters::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPath = FDir->filePath(QStringLiteral("QOB.INI"));
}

void tst_SettingsWriters::runWriter(const QStringList& arguments)
{
    QProcess writer;
    writer.start(QStringLiteral(INI_WRITER_PATH), QStringList {FPath} + arguments);
    QVERIFY2(writer.waitForFinished(60000), qPrintable(writer.errorString()));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
}
// A writer that closes in a loop is killed at random moments once it has written: the file is always whole, with every
// key and all foreign content; the killed writer leaves at most its lock and one copy, and the next turn takes over
// both.
void tst_SettingsWriters::killedWriterLeavesWholeFile()
{
    // Foreign content makes each write long enough for kills to land inside it.
    QByteArray head = "; written by hand\n";
    for (int i = 0; i < 3000; ++i)
        head += "; filler line " + QByteArray::number(i) + " keeps each write busy for a while\n";
    const QByteArray tail = "\n[Other]\nkeep=me\n";
    writeBytes(FPath, head + FreshSettingsFile + tail);
    static const QRegularExpression whole(
        QStringLiteral("^\\[Settings\\]\nLeft=(-?\\d+)\nTop=-?\\d+\nLimit=\\d+\nShowHint=[01]\n"
                       "Yes that is a great software=Developped by Orvalin\n$"));

    const int runs = 30;
    int runsThatWrote = 0;
    int killsThatLeftTheLock = 0;
    int killsWhileLocking = 0;
    int killsThatLeftACopy = 0;
    for (int run = 1; run <= runs; ++run) {
        const qint64 base = run * 1000000LL;
        QProcess writer;
        writer.start(QStringLiteral(INI_WRITER_PATH), {FPath, QStringLiteral("loop"), QString::number(base)});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000));
        QThread::usleep(QRandomGenerator::global()->bounded(2000, 40000));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        const QByteArray content = readBytes(FPath);
        QVERIFY2(content.startsWith(head) && content.endsWith(tail), qPrintable(QString("run %1").arg(run)));
        const QString settings
            = QString::fromUtf8(content.mid(head.size(), content.size() - head.size() - tail.size()));
        const QRegularExpressionMatch match = whole.match(settings);
        QVERIFY2(match.hasMatch(), qPrintable(QString("run %1 left:\n%2").arg(run).arg(settings)));
        const TIniFile ini(FPath);
        QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Left"), 0), match.captured(1).toInt());
        QCOMPARE(ini.ReadString(QStringLiteral("other"), QStringLiteral("KEEP"), QString()), QStringLiteral("me"));
        if (match.captured(1).toLongLong() >= base)
            ++runsThatWrote;

        QStringList copies = leftovers(FDir->path());
        killsThatLeftTheLock += copies.removeAll(SettingsLockName);
        QVERIFY2(copies.size() <= 1, qPrintable(copies.join(u' ')));
        killsThatLeftACopy += static_cast<int>(copies.size());

        // A writer killed while it was creating its lock leaves the lock empty, which QLockFile cannot tell from a
        // lock being written, so it honours it until it is stale (30 s): let that time pass.
        const QString lock = FDir->filePath(SettingsLockName);
        if (QFileInfo::exists(lock) && QFileInfo(lock).size() == 0) {
            ++killsWhileLocking;
            QVERIFY(QFile::remove(lock));
        }
        // Any other lock of the dead writer does not keep the next one waiting, and its copy goes (unless its random
        // name happens to be six lower-case letters, which are left alone as a name a person may have given).
        TLockedFile next(FPath);
        QVERIFY(next.Lock(std::chrono::milliseconds(0)));
        static const QRegularExpression word(QStringLiteral("^QOB\\.INI\\.[a-z]{6}$"));
        for (const QString& name : leftovers(FDir->path())) {
            if (word.match(name).hasMatch())
                QVERIFY(QFile::remove(FDir->filePath(name)));
        }
        QCOMPARE(leftovers(FDir->path()), QStringList {SettingsLockName});
    }
    QVERIFY2(runsThatWrote > 0, "no writer got a write done before it was killed");
    qInfo("%d of %d writers wrote before the kill; %d kills left the lock (%d while creating it), %d a copy",
          runsThatWrote, runs, killsThatLeftTheLock, killsWhileLocking, killsThatLeftACopy);

    TIniFile(FPath).WriteBool(IniSection, QStringLiteral("ShowHint"), true);
    QCOMPARE(leftovers(FDir->path()), QStringList());
}
// Two program runs closing one after the other: each writes all its keys, the last one's values remain.
void tst_SettingsWriters::lastOfTwoWritersWins()
{
    runWriter({QStringLiteral("repeat"), QStringLiteral("7"), QStringLiteral("1")});
    runWriter({QStringLiteral("repeat"), QStringLiteral("432"), QStringLiteral("1")});
    QCOMPARE(readBytes(FPath),
             QByteArray("[Settings]\nLeft=432\nTop=-432\nLimit=28\nShowHint=0\n"
                        "Yes that is a great software=Developped by Orvalin\n"));
    QCOMPARE(leftovers(FDir->path()), QStringList());
}
// Writers running at once take turns: the file always holds the five keys of one close, and nothing is left over.
void tst_SettingsWriters::concurrentWritersTakeTurns()
{
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(INI_WRITER_PATH),
                {FPath, QStringLiteral("repeat"), QStringLiteral("1000"), QStringLiteral("20")});
    second.start(QStringLiteral(INI_WRITER_PATH),
                 {FPath, QStringLiteral("repeat"), QStringLiteral("2000"), QStringLiteral("20")});
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    static const QRegularExpression whole(
        QStringLiteral("^\\[Settings\\]\nLeft=([12]0\\d\\d)\nTop=-\\1\nLimit=(\\d+)\nShowHint=([01])\n"
                       "Yes that is a great software=Developped by Orvalin\n$"));
    const QString content = QString::fromUtf8(readBytes(FPath));
    const QRegularExpressionMatch match = whole.match(content);
    QVERIFY2(match.hasMatch(), qPrintable(content));
    const int left = match.captured(1).toInt();
    QCOMPARE(match.captured(2).toInt(), left % 101);
    QCOMPARE(match.captured(3).toInt(), left % 2);
    QCOMPARE(leftovers(FDir->path()), QStringList());
}
// A file that fits the size rule but not the memory the process may use: a start reads the defaults, a close fails
// with the usual message and leaves the file whole.
void tst_SettingsWriters::fileLargerThanTheMemoryAtHand()
{
#if QUOBBLE_SANITIZED
    QSKIP("the address sanitizer in the writer reserves more address space than any limit this test sets");
#else
    const QByteArray head = "[Settings]\nLeft=1\nTop=2\nLimit=30\nShowHint=0\n";
    const qint64 size = 200 * 1024 * 1024;
    writeSparse(FPath, head, size);
    QProcess writer;
    writer.setChildProcessModifier([] {
        // Room for the program and its libraries, not for the file.
        const rlimit limit {160 * 1024 * 1024, 160 * 1024 * 1024};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    writer.start(QStringLiteral(INI_WRITER_PATH), {FPath, QStringLiteral("reopen")});
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.readAllStandardOutput(), QByteArray("432 343 50 1\n"));
    QCOMPARE(writer.readAllStandardError(),
             "Unable to write to " + QFile::encodeName(FPath) + ": not enough memory to read it\n");
    QCOMPARE(writer.exitCode(), 1);
    QCOMPARE(QFileInfo(FPath).size(), size);
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(head.size()), head);
    QCOMPARE(leftovers(FDir->path()), QStringList());
    // With the memory it needs, the same file reads.
    QCOMPARE(TIniFile(FPath).ReadInteger(IniSection, QStringLiteral("Limit"), 50), 30);
#endif
}

QTEST_GUILESS_MAIN(tst_SettingsWriters)
#include "tst_settingswriters.moc"
