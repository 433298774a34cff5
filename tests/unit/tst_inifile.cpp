// SPDX-License-Identifier: Unlicense
// The settings file on disk: read once, written through whole under the writers' turn, failures and permissions.
#include "core/Errors.h"
#include "core/IniFile.h"
#include "platform/LockedFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

// Drives TIniFile against real files in a temporary folder that is new for each test and each data
// row. A test first puts something at or near FPath (settings text, a directory, a fifo, a link),
// then reads or writes through a TIniFile and compares the values, bytes, permissions or folder
// tree with what it expects. Failed writes must raise EQuobbleError and leave the tree as it was.
// FDir and FPath are the only state the tests share, and init() and cleanup() renew them, so no
// test depends on another having run.
class tst_IniFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readFromPlace_data();
    void readFromPlace();
    void readsTheFileOnce();
    void writeAfterReadsReadsAgain();

    void writeFreshSettingsFile();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void writeGivesNewFileTheUsualPermissions();
    void writeThroughSymbolicLink();
    void writeFailure_data();
    void writeFailure();
    void writeRetryAfterReadOnlyFileMadeWritable();
    void writeRejectsWhatTheFormatCannotHold();
    void tooLargeFileIsNeverReplaced();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    // Lies inside FDir, and nothing exists there until a test creates it.
    QString FPath;
};

void tst_IniFile::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    // A failed check in init() keeps the test function from running, so no test works without its
    // own folder.
    QVERIFY(FDir->isValid());
    FPath = FDir->filePath(QStringLiteral("QOB.INI"));
}

void tst_IniFile::cleanup()
{
    // Give back write permission so the temporary folder can be removed after a failed test.
    QDirIterator it(FDir->path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Only folders are listed because removing an entry takes write and search permission on the
    // folder that holds it, not on the entry. The top folder is not among them, and no test
    // changes its permissions.
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Destroying the QTemporaryDir deletes the tree, so this has to come after the permissions are
    // given back.
    FDir.reset();
}

void tst_IniFile::readFromPlace_data()
{
    // What sits at the file's path; every row reads "Limit" with the default 50. The rules of the text itself are
    // tst_initext's.
    QTest::addColumn<QString>("place");
    // 20 can only come from the file and 50 only from the default, so the number tells whether the
    // content was used.
    QTest::addColumn<qint32>("limit");
    QTest::addColumn<bool>("needsPermissionBits");
    // The first column is matched by the chain of comparisons in readFromPlace(). "none" has no
    // branch there and leaves the path empty; a misspelt name would do the same and silently test
    // a missing file.
    QTest::newRow("a file") << "file" << 20 << false;
    QTest::newRow("missing file") << "none" << 50 << false;
    QTest::newRow("directory in the file's place") << "directory" << 50 << false;
    QTest::newRow("fifo in the file's place does not block") << "fifo" << 50 << false;
    QTest::newRow("a file where the folder belongs") << "parent is a file" << 50 << false;
    QTest::newRow("larger than a settings file is read") << "too large" << 50 << false;
    QTest::newRow("unreadable file") << "unreadable" << 50 << true;
}

void tst_IniFile::readFromPlace()
{
    QFETCH(QString, place);
    QFETCH(qint32, limit);
    QFETCH(bool, needsPermissionBits);
    // The superuser may read a file whatever its mode, so the "unreadable" row could not see a
    // refusal. QSKIP ends this row only.
    if (needsPermissionBits && !permissionBitsApply(FDir->path()))
        QSKIP("running with the right to read any file (root): permission bits do not apply");

    const QByteArray content = "[Settings]\nLimit=20\n";
    QString path = FPath;
    if (place == QStringLiteral("file")) {
        writeBytes(FPath, content);
    } else if (place == QStringLiteral("directory")) {
        QVERIFY(QDir().mkdir(FPath));
    } else if (place == QStringLiteral("fifo")) {
        // An ordinary open of a fifo for reading waits until somebody opens the other end. Nobody
        // does here, so a reader that waits would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(FPath).constData(), 0600), 0);
    } else if (place == QStringLiteral("parent is a file")) {
        writeBytes(FDir->filePath(QStringLiteral("Quobble")), content);
        path = FDir->filePath(QStringLiteral("Quobble/QOB.INI"));
    } else if (place == QStringLiteral("too large")) {
        // One byte over the limit. The file still begins with valid settings, so a reader that
        // took just the first part would return 20 and fail the row.
        writeSparse(FPath, content, TLockedFile::MaxSize + 1);
    } else if (place == QStringLiteral("unreadable")) {
        writeBytes(FPath, content);
        // An empty permission set is mode 0000, which denies reading even to the owner.
        QVERIFY(QFile::setPermissions(FPath, QFileDevice::Permissions()));
    }
    const QStringList before = treeOf(FDir->path());

    const TIniFile ini(path);
    QCOMPARE(ini.FileName(), path);
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Limit"), 50), limit);
    // The same key read as text tells a key that was not found from a value that failed to
    // convert: the default "none" goes with 50, the text "20" with 20.
    QCOMPARE(ini.ReadString(IniSection, QStringLiteral("Limit"), QStringLiteral("none")),
             limit == 50 ? QStringLiteral("none") : QStringLiteral("20"));
    // Reading creates nothing: no folder for a missing path and no file beside the one that is
    // there.
    if (place != QStringLiteral("too large"))
        QCOMPARE(treeOf(FDir->path()), before);
}

// What the object reads is the file as it was at its first read: one read, one parse.
void tst_IniFile::readsTheFileOnce()
{
    writeBytes(FPath, "[Settings]\nLimit=20\n");
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Limit"), 50), 20);
    // Limit changes and Top is new, so a second look at the file would show both for a key already
    // asked for and for one never asked for.
    writeBytes(FPath, "[Settings]\nLimit=30\nTop=7\n");
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Limit"), 50), 20);
    // Top=7 is on the disk by now but was not in the text first read, so the default 0 comes back.
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Top"), 0), 0);
}

// A write changes the file as it is when the turn is taken, not as an earlier read found it.
void tst_IniFile::writeAfterReadsReadsAgain()
{
    writeBytes(FPath, "[Settings]\nLimit=20\n");
    TIniFile ini(FPath);
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Limit"), 50), 20);
    writeBytes(FPath, "; another program\n[Settings]\nLimit=30\n");
    // The write has to start from the file's present content. Starting from the text read above
    // would drop the foreign comment and put Limit back to 20.
    ini.WriteInteger(IniSection, QStringLiteral("Left"), 1);
    QCOMPARE(readBytes(FPath), QByteArray("; another program\n[Settings]\nLimit=30\nLeft=1\n"));
    // The text taken in for the write also replaces what the object answers from, so Limit goes
    // from 20 to 30.
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Limit"), 50), 30);

    // Later writes of the same object build on its own text: the file is not read again.
    writeBytes(FPath, "[Settings]\nTop=9\n");
    // Top=9 is lost and Limit=30 returns: after its first write the object's own text is what
    // counts, and only Left changes in it, from 1 to 2.
    ini.WriteInteger(IniSection, QStringLiteral("Left"), 2);
    QCOMPARE(readBytes(FPath), QByteArray("; another program\n[Settings]\nLimit=30\nLeft=2\n"));
}

// The bytes a first run writes; the folder is created, and once the object is gone only the file is left.
void tst_IniFile::writeFreshSettingsFile()
{
    // Neither "config" nor "Quobble" exists yet, so the first write has to create both levels.
    const QString path = FDir->filePath(QStringLiteral("config/Quobble/QOB.INI"));
    {
        TIniFile ini(path);
        writeFirstRun(ini);
        // Checked while the object is still alive: a write reaches the disk at once and does not
        // wait for the destructor.
        QCOMPARE(readBytes(path), FreshSettingsFile);
        // The lock file stays beside the settings for as long as the object that wrote them lives;
        // the check after the block shows that it goes with the object.
        QCOMPARE(leftovers(QFileInfo(path).path()), QStringList {SettingsLockName});
        QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Left"), 0), 432);
        QCOMPARE(ini.ReadBool(IniSection, QStringLiteral("ShowHint"), false), true);
    }
    QCOMPARE(leftovers(QFileInfo(path).path()), QStringList());
}

void tst_IniFile::writeKeepsPermissions_data()
{
    QTest::addColumn<uint>("mode");
    // Under the common umask of 022 a newly made file gets 0644, which is none of these modes, so
    // a write that creates a file without carrying the mode over is noticed.
    QTest::newRow("private") << 0600u;
    QTest::newRow("group-readable") << 0640u;
    QTest::newRow("shared") << 0664u;
    QTest::newRow("world-readable") << 0604u;
}
void tst_IniFile::writeKeepsPermissions()
{
    QFETCH(uint, mode);
    writeBytes(FPath, "[Settings]\nLeft=1\n");
    // chmod() is not subject to the umask, so the file has exactly this mode, whatever the
    // environment.
    QCOMPARE(::chmod(QFile::encodeName(FPath).constData(), mode), 0);
    // The temporary is destroyed at the end of the statement, so the checks below look at the file
    // after its writer has gone.
    TIniFile(FPath).WriteInteger(IniSection, QStringLiteral("Left"), 2);
    QCOMPARE(readBytes(FPath), QByteArray("[Settings]\nLeft=2\n"));
    QCOMPARE(modeOf(FPath), mode);
}
void tst_IniFile::writeGivesNewFileTheUsualPermissions()
{
    // The umask belongs to the whole process and is inherited from outside. Fixing it makes the
    // result predictable: 0666 without the bits of 022 is 0644.
    const mode_t previous = ::umask(022);
    // A failed QCOMPARE returns from the function at once, so the old umask is restored by a guard
    // and not by a last line.
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    TIniFile(FPath).WriteInteger(IniSection, QStringLiteral("Left"), 2);
    QCOMPARE(modeOf(FPath), mode_t(0644));
}
// A settings file kept elsewhere and linked in (a managed dotfile) stays linked.
void tst_IniFile::writeThroughSymbolicLink()
{
    QVERIFY(QDir().mkdir(FDir->filePath(QStringLiteral("dotfiles"))));
    const QString real = FDir->filePath(QStringLiteral("dotfiles/QOB.INI"));
    writeBytes(real, "[Settings]\nLeft=1\n");
    QVERIFY(QFile::link(real, FPath));
    TIniFile(FPath).WriteInteger(IniSection, QStringLiteral("Left"), 2);
    // Putting a new file in place under the link's own name would turn the link into a regular
    // file and leave the real one unchanged; this check and the next catch both.
    QVERIFY(QFileInfo(FPath).isSymLink());
    QCOMPARE(readBytes(real), QByteArray("[Settings]\nLeft=2\n"));
    QCOMPARE(leftovers(FDir->path()), QStringList());
    QCOMPARE(leftovers(QFileInfo(real).path()), QStringList());
}
void tst_IniFile::writeFailure_data()
{
    // Names the branch in writeFailure() that prepares the row. The text must match exactly, or
    // nothing is prepared and the write succeeds.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("needsPermissionBits");
    QTest::addColumn<QString>("reason"); // what the message says after the path
    QTest::newRow("directory in the file's place") << "directory" << false << "not a regular file";
    QTest::newRow("fifo in the file's place") << "fifo" << false << "not a regular file";
    QTest::newRow("directory cannot be created: a file in its place")
        << "parent is a file" << false << "Not a directory";
    // The system's text for exceeding a file size limit, which is how this row imitates a full
    // disk. A disk that is really full reports a different error.
    QTest::newRow("disk full") << "disk full" << false << "File too large";
    QTest::newRow("another writer holds the turn") << "turn held" << false << "another running copy held its lock";
    // The folder stays writable here, so the file could still be replaced by another one; its
    // missing write permission has to be respected all the same.
    QTest::newRow("read-only file") << "read-only file" << true << "Permission denied";
    QTest::newRow("read-only directory") << "read-only directory" << true << "Permission denied";
    QTest::newRow("directory cannot be created: read-only parent") << "read-only parent" << true << "Permission denied";
}

void tst_IniFile::writeFailure()
{
    QFETCH(QString, setup);
    QFETCH(bool, needsPermissionBits);
    QFETCH(QString, reason);
    if (needsPermissionBits && !permissionBitsApply(FDir->path()))
        QSKIP("running with the right to write any file (root): permission bits cannot make this write fail");

    const QByteArray old = "; mine\n[Settings]\nLeft=1\n";
    QString path = FPath;
    // Set in the "disk full" row only, and lifted by reset() once the write has been tried.
    std::optional<TFileSizeLimit> full;
    // Constructing the QLockFile touches nothing on the disk; only tryLock() creates the file. It
    // is declared out here so that the lock is still held when the write is tried.
    QLockFile otherWriter(FPath + QStringLiteral(".lock"));

    if (setup == QStringLiteral("directory")) {
        QVERIFY(QDir().mkdir(FPath));
    } else if (setup == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(FPath).constData(), 0600), 0);
    } else if (setup == QStringLiteral("parent is a file")) {
        writeBytes(FDir->filePath(QStringLiteral("Quobble")), old);
        path = FDir->filePath(QStringLiteral("Quobble/QOB.INI"));
    } else if (setup == QStringLiteral("disk full")) {
        writeBytes(FPath, old);
        // Files may grow to 1 KiB only: the lock file fits, the new content does not, as on a full disk.
        full.emplace(1024);
        QVERIFY(full->Applied());
    } else if (setup == QStringLiteral("turn held")) {
        writeBytes(FPath, old);
        QVERIFY(otherWriter.tryLock(0));
    } else if (setup == QStringLiteral("read-only file")) {
        writeBytes(FPath, old);
        QVERIFY(QFile::setPermissions(FPath, QFile::ReadOwner | QFile::ReadGroup));
    } else if (setup == QStringLiteral("read-only directory")) {
        QVERIFY(QDir().mkdir(FDir->filePath(QStringLiteral("Quobble"))));
        path = FDir->filePath(QStringLiteral("Quobble/QOB.INI"));
        writeBytes(path, old);
        // Read and search permission are left, so the file can be reached, but no new entry, such
        // as a lock file, can be made beside it.
        QVERIFY(QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (setup == QStringLiteral("read-only parent")) {
        QVERIFY(QDir().mkdir(FDir->filePath(QStringLiteral("config"))));
        QVERIFY(QFile::setPermissions(FDir->filePath(QStringLiteral("config")), QFile::ReadOwner | QFile::ExeOwner));
        path = FDir->filePath(QStringLiteral("config/Quobble/QOB.INI"));
    }
    // Taken after the preparation, so it includes the other writer's lock file in the row that has
    // one.
    const QStringList before = treeOf(FDir->path());

    // Stays in place if nothing is thrown. It does not begin with the expected text, so a write
    // that wrongly succeeds fails the check below and shows this as the message.
    QString message = QStringLiteral("<no error>");
    QString what;
    try {
        // The 2000 characters alone exceed the 1024 bytes allowed in the "disk full" row. The
        // other rows fail whatever the length.
        TIniFile(path).WriteString(IniSection, FixedKey, QString(2000, u'v'));
    } catch (const EQuobbleError& error) {
        message = error.Message();
        what = QString::fromStdString(error.what());
    }
    full.reset();
    // The path, then why, in the system's words where it has them.
    const QString start = QStringLiteral("Unable to write to %1: ").arg(path);
    // The path must match in full, but the reason only has to begin as the row says, so further
    // detail may follow it.
    QVERIFY2(message.startsWith(start) && message.mid(start.size()).startsWith(reason), qPrintable(message));
    QCOMPARE(what, message);
    QCOMPARE(treeOf(FDir->path()), before);
}

void tst_IniFile::writeRetryAfterReadOnlyFileMadeWritable()
{
    writeBytes(FPath, "[Settings]\nLeft=1\n");
    TIniFile ini(FPath);
    if (permissionBitsApply(FDir->path())) {
        QVERIFY(QFile::setPermissions(FPath, QFile::ReadOwner));
        // The same object is used again below, so the refusal must not leave it unable to write.
        QVERIFY_THROWS_EXCEPTION(EQuobbleError, ini.WriteInteger(IniSection, QStringLiteral("Left"), 2));
        QCOMPARE(readBytes(FPath), QByteArray("[Settings]\nLeft=1\n"));
        QVERIFY(QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner));
    } else {
        // Without permission bits, a directory in the file's place stands in for the refusal.
        QVERIFY(QFile::rename(FPath, FPath + QStringLiteral(".aside")));
        QVERIFY(QDir().mkdir(FPath));
        QVERIFY_THROWS_EXCEPTION(EQuobbleError, ini.WriteInteger(IniSection, QStringLiteral("Left"), 2));
        QVERIFY(QDir().rmdir(FPath));
        QVERIFY(QFile::rename(FPath + QStringLiteral(".aside"), FPath));
    }
    // Deliberately the value that was refused: an object that had kept 2 as if it were saved could
    // see no change here and leave Left=1 on the disk.
    ini.WriteInteger(IniSection, QStringLiteral("Left"), 2);
    QCOMPARE(readBytes(FPath), QByteArray("[Settings]\nLeft=2\n"));
}
// A name or value the format cannot hold is refused before the file or its folder is touched.
void tst_IniFile::writeRejectsWhatTheFormatCannotHold()
{
    const QString path = FDir->filePath(QStringLiteral("Quobble/QOB.INI"));
    TIniFile ini(path);
    // Written out as it stands, this value would end its own line and open a section named Other.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ini.WriteString(IniSection, QStringLiteral("Left"), "1\n[Other]"));
    // An empty tree shows that the refusal came before the folder "Quobble" or a lock file was
    // made.
    QCOMPARE(treeOf(FDir->path()), QStringList());
}

// A file too large to be a settings file reads as the defaults, and a write does not replace it with a file that
// lacks its content.
void tst_IniFile::tooLargeFileIsNeverReplaced()
{
    const QByteArray head = "[Settings]\nLeft=1\n";
    writeSparse(FPath, head, TLockedFile::MaxSize + 1);
    TIniFile ini(FPath);
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Left"), 50), 50);
    // The object reads such a file as if it held no settings. Building a new text on that and
    // saving it would wipe out the content, so the write has to throw.
    QVERIFY_THROWS_EXCEPTION(EQuobbleError, ini.WriteInteger(IniSection, QStringLiteral("Left"), 2));
    QCOMPARE(QFileInfo(FPath).size(), TLockedFile::MaxSize + 1);
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The size alone would not reveal a start overwritten in place, so the first bytes are
    // compared too.
    QCOMPARE(file.read(head.size()), head);
}

QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_inifile.moc"
