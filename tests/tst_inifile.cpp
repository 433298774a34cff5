// The settings file: forgiving reads, byte-preserving write-through, failures and crash safety.
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/fuzz/FuzzIniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <stdexcept>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Settings = QStringLiteral("Settings");
// The key holds blanks inside its name and the text is compared byte for byte. Both are also
// spelled out in FreshFile and in the patterns of the multi-process tests, so a change here has to
// be repeated there, the spelling of the text included.
const QString FixedKey = QStringLiteral("Yes that is a great software");
const QString FixedText = QStringLiteral("Developped by Orvalin");

// Replaces whatever the file held. The checks inside a helper record a failure and return from the
// helper only; the calling test runs on until its own next check.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    // An unopenable file yields a marker text instead of empty bytes, so a comparison can tell it
    // from a file that exists but is empty, and the failure message shows which of the two it was.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Everything under a directory: names, kinds, modes and content digests, to show that nothing changed.
QStringList treeOf(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat describes a symbolic link itself, not its target, so replacing a link with a plain
        // file would show up as a changed entry.
        struct stat status
        {
        };
        ::lstat(QFile::encodeName(path).constData(), &status);
        // The mode is printed in octal with the file type bits included: a regular file with 0644
        // reads "mode 100644", a directory with 0755 reads "mode 40755". A change of kind is
        // therefore visible even when the permissions stay the same.
        QString entry = path.mid(root.size()) + QStringLiteral(" mode %1").arg(status.st_mode, 0, 8);
        // Only regular files are opened for their digest. Some tests put a fifo into the tree, and
        // opening one for reading would block until a writer appears.
        if (S_ISREG(status.st_mode))
            entry += u' ' + QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha1).toHex();
        entries.append(entry);
    }
    // The directory iterator promises no order. Sorting lets two snapshots of an unchanged tree
    // compare equal.
    entries.sort();
    return entries;
}

// Root writes through permission bits, so a read-only file or directory cannot make its writes fail.
bool permissionBitsApply(const QString& directory)
{
    // Tries it out instead of asking for the user id: a file is created, its write permission is
    // taken away, and an attempt to append shows whether the system refuses. The probe is removed
    // again, so that it appears in no later listing of the directory.
    const QString probe = directory + QStringLiteral("/probe");
    writeBytes(probe, "x");
    QFile::setPermissions(probe, QFile::ReadOwner);
    QFile file(probe);
    const bool refused = !file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.close();
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(probe);
    return refused;
}

// Lists all files except QOB.INI itself. If one of them is not named like a temporary copy (eight
// lower-case hex digits between "QOB.INI." and ".tmp"), the result is a single entry naming that
// file, so that a comparison with an empty list fails with a message telling what was found.
QStringList temporaryCopies(const QString& directory)
{
    static const QRegularExpression name(QStringLiteral("^QOB\\.INI\\.[0-9a-f]{8}\\.tmp$"));
    QStringList copies;
    const QStringList entries = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry != QStringLiteral("QOB.INI"))
            copies.append(entry);
    }
    for (const QString& copy : copies) {
        if (!name.match(copy).hasMatch())
            return {QStringLiteral("foreign file ") + copy};
    }
    return copies;
}

// Bytes of a literal, embedded NULs included.
template<qsizetype N> QByteArray bytesOf(const char (&text)[N])
{
    // N counts the NUL the compiler appends to a literal, so it is taken off. For "a\0b", N is 4
    // and the result has 3 bytes; without an explicit length the array would end at the first NUL,
    // after "a".
    return QByteArray(text, N - 1);
}

// Follows symbolic links, and masks off the file type, so the result compares directly with a
// value such as 0644.
mode_t modeOf(const QString& path)
{
    struct stat status
    {
    };
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// The exact file that the five writes in writeFreshFile produce, keys in the order in which they
// were first written. It also serves as the untouched baseline for rejected writes and as the
// middle part of the file that the killed writers work on.
const QByteArray FreshFile = "[Settings]\n"
                             "Left=432\n"
                             "Top=343\n"
                             "Limit=50\n"
                             "ShowHint=1\n"
                             "Yes that is a great software=Developped by Orvalin\n";

} // namespace

// Qt Test calls the private slots as tests, each "_data" slot first to supply the rows of its
// namesake. init and cleanup run around every row, so no row sees files left by another. Most
// tests prepare the bytes at FPath, let a TIniFile work on them and then compare the raw bytes on
// disk, so the result does not depend on the class reading back what it wrote itself.
class tst_IniFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void read_data();
    void read();
    void readUnreadableFile();
    void readValueOfLongText();

    void writeFreshFile();
    void writeValueForms_data();
    void writeValueForms();
    void writeKeepsForeignContent_data();
    void writeKeepsForeignContent();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void writeGivesNewFileTheUsualPermissions();
    void writeThroughSymbolicLink();
    void writeRemovesOnlyStaleCopies();
    void writeFailure_data();
    void writeFailure();
    void writeRetryAfterReadOnlyFileMadeWritable();
    void writeRejectsWhatTheFormatCannotHold_data();
    void writeRejectsWhatTheFormatCannotHold();

    void settingsFilePath();

    void killedWriterLeavesWholeFile();
    void lastOfTwoWritersWins();
    void concurrentWritersNeverTearTheFile();

    void fuzzCorpus_data();
    void fuzzCorpus();

private:
    // Kept out of the slots section, because Qt Test would otherwise take it for a test of its
    // own.
    void runWriter(const QString& path, const QStringList& arguments);

    // Owned through a pointer so that each test can have a new folder. Destroying the object
    // deletes the folder with all its content, which is why cleanup resets it only after the
    // permissions are back.
    std::unique_ptr<QTemporaryDir> FDir;
    // Only the name is set by init; nothing exists there until a test or a write creates it.
    QString FPath;
};

void tst_IniFile::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPath = FDir->filePath(QStringLiteral("QOB.INI"));
}

void tst_IniFile::cleanup()
{
    // Give back write permission so the temporary folder can be removed after a failed test.
    QDirIterator it(FDir->path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Only the folders inside the temporary one are visited, and owner access to them is enough:
    // deleting a file needs write permission on its directory, not on the file.
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FDir.reset();
}

void tst_IniFile::read_data()
{
    // Every row reads one key with all three readers; the defaults are "<default>", 12345 and true/false.
    QTest::addColumn<QString>("place"); // what sits at the file's path: "file", "none", "directory" or "fifo"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("integer");
    QTest::addColumn<bool>("boolDefaultTrue");
    QTest::addColumn<bool>("boolDefaultFalse");

    const QString none = QStringLiteral("<default>");
    const QString file = QStringLiteral("file");
    // Shorthand for the rows in which an ordinary file sits at the path. The last two arguments
    // are the results of ReadBool with the default true and with the default false; they differ
    // exactly when the default is to come through.
    auto row = [&](const char* name, const QByteArray& content, const QString& key, const QString& text, qint32 integer,
                   bool onTrue, bool onFalse) {
        QTest::newRow(name) << file << content << key << text << integer << onTrue << onFalse;
    };
    // Derives both Boolean results from the expected integer. 12345 means that the value is no
    // number, so each read gives its default: "abc" expects true and false. Any other integer
    // decides alone: "2" expects true twice, "0" false twice. A row can therefore not use 12345 as
    // a real value. The text is expected back unchanged, so values with blanks around them need
    // row instead.
    auto number = [&](const char* name, const QByteArray& value, qint32 integer) {
        const bool isDefault = integer == 12345;
        row(name, "[Settings]\nLimit=" + value + "\n", "Limit", QString::fromUtf8(value), integer,
            isDefault || integer != 0, !isDefault && integer != 0);
    };

    QTest::newRow("missing file") << QStringLiteral("none") << QByteArray() << "Limit" << none << 12345 << true
                                  << false;
    QTest::newRow("directory in the file's place")
        << QStringLiteral("directory") << QByteArray() << "Limit" << none << 12345 << true << false;
    // Opening a fifo for reading normally waits for a writer. Nothing ever writes to this one, so
    // a reader that opened it in the plain way would hang the test instead of failing it.
    QTest::newRow("fifo in the file's place does not block")
        << QStringLiteral("fifo") << QByteArray() << "Limit" << none << 12345 << true << false;
    row("empty file", "", "Limit", none, 12345, true, false);
    row("only a byte-order mark", "\xEF\xBB\xBF", "Limit", none, 12345, true, false);
    row("missing key", "[Settings]\nLeft=5\n", "Limit", none, 12345, true, false);
    row("missing section", "[Other]\nLimit=5\n", "Limit", none, 12345, true, false);

    number("0x1E is 30", "0x1E", 30);
    number("0X1e is 30", "0X1e", 30);
    number("abc is no number", "abc", 12345);
    number("2 as a Boolean is true", "2", 2);
    number("-50", "-50", -50);
    number("zero is false", "0", 0);
    number("plus sign", "+7", 7);
    number("$1F", "$1F", 31);
    number("-$1F", "-$1F", -31);
    number("leading zeros", "00012", 12);
    // The range is judged by the value, not by the number of digits: padding far beyond eight hex
    // digits still gives 255.
    number("hex with many leading zeros", "$0000000000000000FF", 255);
    number("0x alone is too short to convert", "0x", 12345);
    number("0x1", "0x1", 1);
    number("$ alone", "$", 12345);
    number("sign alone", "-", 12345);
    number("two signs", "+-5", 12345);
    // The two hex spellings treat a sign differently: "-$1F" above reads as -31, while a minus
    // before "0x" makes the text no number.
    number("minus before 0x", "-0x1E", 12345);
    number("sign after $", "$-1", 12345);
    number("hex digits without $", "1F", 12345);
    number("exponent", "1e3", 12345);
    number("inner blank", "12 34", 12345);
    number("trailing letter", "5x", 12345);
    // The bytes are U+FF15, a digit in the Unicode sense. Only ASCII digits count, so a conversion
    // that accepts every Unicode digit would break this row.
    number("fullwidth digit", "\xEF\xBC\x95", 12345);
    number("largest", "2147483647", 2147483647);
    number("one past the largest", "2147483648", 12345);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
    // applied only after the literal has been given its type.
    number("smallest", "-2147483648", -2147483647 - 1);
    number("one below the smallest", "-2147483649", 12345);
    number("largest in hex", "$7FFFFFFF", 2147483647);
    // Hex is read as a magnitude, not as a bit pattern: $80000000 is 2147483648, one too many.
    // With a minus in front, as in the next row, the same digits give exactly the smallest
    // integer.
    number("hex past the largest", "$80000000", 12345);
    number("smallest in hex", "-$80000000", -2147483647 - 1);
    // 4294967295 must give the default and must not wrap round to -1.
    number("0xFFFFFFFF is out of range", "0xFFFFFFFF", 12345);
    // Too large even for 64 bits, so a conversion that collects digits in a wider integer has to
    // notice the overflow there as well.
    number("twenty digits", "99999999999999999999", 12345);
    number("empty value", "", 12345);

    row("blanks around value", "[Settings]\nLimit= \t 20 \t\n", "Limit", "20", 20, true, true);
    row("section and key case", "[sEtTiNgS]\nlIMIT=20\n", "Limit", "20", 20, true, true);
    row("blanks around names", "  [ Settings ]  \n\t Limit \t=20\n", "Limit", "20", 20, true, true);
    row("blanks inside the asked names", "[Settings]\nLimit=20\n", " Limit ", "20", 20, true, true);
    // The file has capital letters with accents and the lookup has small ones. Case is ignored for
    // ASCII letters only, so the key counts as missing although its "T" would match "t".
    row("non-ASCII names compare exactly", "[Settings]\n\xC3\x89T\xC3\x89=20\n", "\xC3\xA9t\xC3\xA9", none, 12345, true,
        false);
    row("CR LF", "[Settings]\r\nLimit=20\r\nTop=5\r\n", "Limit", "20", 20, true, true);
    // Every CR directly before the line feed belongs to the line break, not just one; otherwise
    // the header would not match and the value would end in a CR.
    row("stray CR before CR LF", "[Settings]\r\r\nLimit=20\r\r\n", "Limit", "20", 20, true, true);
    row("byte-order mark", "\xEF\xBB\xBF[Settings]\nLimit=20\n", "Limit", "20", 20, true, true);
    row("no line break at the end", "[Settings]\nLimit=20", "Limit", "20", 20, true, true);
    row("first of duplicate sections", "[Settings]\nLimit=20\n[SETTINGS]\nLimit=30\nTop=7\n", "Limit", "20", 20, true,
        true);
    // The search ends with the first matching section. Top stands only in the second one, so the
    // default is returned; the sections are not merged.
    row("only the first of duplicate sections is searched", "[Settings]\nLimit=20\n[Settings]\nTop=7\n", "Top", none,
        12345, true, false);
    row("first of duplicate keys", "[Settings]\nLimit=20\nlimit=30\n", "Limit", "20", 20, true, true);
    row("commented key", "[Settings]\n;Limit=20\nLimit=30\n", "Limit", "30", 30, true, true);
    row("indented comment", "[Settings]\n  ; Limit=20\nLimit=30\n", "Limit", "30", 30, true, true);
    row("commented section header", "[Settings]\n;[Other]\nLimit=30\n", "Limit", "30", 30, true, true);
    row("hash is no comment", "[Settings]\n#Limit=20\nLimit=30\n", "#Limit", "20", 20, true, true);
    row("lines without equals sign", "[Settings]\nLimit\nLimit 20\nLimit=30\n", "Limit", "30", 30, true, true);
    row("key before any section", "Limit=20\n[Settings]\nTop=1\n", "Limit", none, 12345, true, false);
    row("key of another section", "[Other]\nLimit=20\n[Settings]\n", "Limit", none, 12345, true, false);
    row("section name is no prefix", "[Settings2]\nLimit=20\n", "Limit", none, 12345, true, false);
    // The missing bracket is forgiven: the rest of the line serves as the section name. The next
    // row shows the opposite case, where everything after the bracket is ignored.
    row("header without closing bracket", "[Settings\nLimit=20\n", "Limit", "20", 20, true, true);
    row("text after the header", "[Settings] ; window\nLimit=20\n", "Limit", "20", 20, true, true);
    row("empty key does not match", "[Settings]\n=20\nLimit=30\n", "Limit", "30", 30, true, true);
    row("empty key asked for", "[Settings]\n=20\nLimit=30\n", "", "20", 20, true, true);
    // The line is split at its first equals sign; later ones belong to the value.
    row("equals sign in the value", "[Settings]\nYes that is a great software=a=b\n", FixedKey, "a=b", 12345, true,
        false);
    row("fixed text with blanks", "[Settings]\nYes that is a great software = Developped by Orvalin \n", FixedKey,
        FixedText, 12345, true, false);
    row("UTF-8 value", "[Settings]\nLimit=\xC3\xA9t\xC3\xA9\n", "Limit", QStringLiteral(u"\u00e9t\u00e9"), 12345, true,
        false);
    // A byte-order mark is dropped only at the very start of the file. Here it is part of the
    // value, so the text keeps it and is no number. The byte literal is split before the 5 because
    // a hex escape takes in all hex digits that follow it.
    row("value beginning with U+FEFF keeps it",
        "[Settings]\nLimit=\xEF\xBB\xBF"
        "5\n",
        "Limit",
        QStringLiteral(u"\uFEFF"
                       "5"),
        12345, true, false);
    row("malformed UTF-8 value", "[Settings]\nLimit=\xFF\n", "Limit", QString(QChar::ReplacementCharacter), 12345, true,
        false);
    // The NUL neither ends the line nor the value: three characters come back, and they are no
    // number. The explicit length of 3 keeps the expected text from ending at the NUL too, and the
    // split literal keeps the following 0 out of the octal escape.
    row("NUL inside a value",
        bytesOf("[Settings]\nLimit=2\0"
                "0\n"),
        "Limit",
        QString::fromUtf8("2\0"
                          "0",
                          3),
        12345, true, false);
    row("garbage lines around the key", bytesOf("\0\xFF\xFE[Settings\0]\n[Settings]\n\xFF\xFE=\x80\n\0\0\nLimit=20\n"),
        "Limit", "20", 20, true, true);
    // The NUL is not a blank that could be skipped, so the line does not begin with a bracket and
    // opens no section. Limit then stands before any section and is not found.
    row("garbage header hides the keys", bytesOf("\0[Settings]\nLimit=20\n"), "Limit", none, 12345, true, false);
    row("very long foreign line", "[Other]\n" + QByteArray(100000, 'a') + "\n[Settings]\nLimit=20\n", "Limit", "20", 20,
        true, true);
    row("5000-character value is cut to 1023", "[Settings]\nLimit=" + QByteArray(5000, 'x') + "\n", "Limit",
        QString(1023, u'x'), 12345, true, false);
    row("1023 characters are kept", "[Settings]\nLimit=" + QByteArray(1023, 'y') + "\n", "Limit", QString(1023, u'y'),
        12345, true, false);
    // The cut comes before the conversion. Of 1022 zeros followed by "12", the first 1023
    // characters end in "1", so the integer is 1 and not 12.
    row("digits beyond 1023 characters are not read", "[Settings]\nLimit=" + QByteArray(1022, '0') + "12\n", "Limit",
        QString(1022, u'0') + u'1', 1, true, true);
    // Each character takes two bytes in UTF-8, so the value is 4000 bytes long. A cut at 1023
    // bytes would return about half of the expected text and end inside a character.
    row("cut counts characters, not bytes",
        "[Settings]\nLimit=" + QByteArray(2000, 'x').replace("x", "\xC3\xA9") + "\n", "Limit",
        QString(1023, QChar(0xE9)), 12345, true, false);
}

void tst_IniFile::read()
{
    QFETCH(QString, place);
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(qint32, integer);
    QFETCH(bool, boolDefaultTrue);
    QFETCH(bool, boolDefaultFalse);

    // For "none" no branch applies and the path stays empty.
    if (place == QStringLiteral("file"))
        writeBytes(FPath, content);
    else if (place == QStringLiteral("directory"))
        QVERIFY(QDir().mkdir(FPath));
    else if (place == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(FPath).constData(), 0600), 0);

    // One const object serves all the reads, so reading must work without changing it, whatever
    // sits at the path.
    const TIniFile ini(FPath);
    QCOMPARE(ini.FileName(), FPath);
    QCOMPARE(ini.ReadString(Settings, key, QStringLiteral("<default>")), text);
    QCOMPARE(ini.ReadInteger(Settings, key, 12345), integer);
    QCOMPARE(ini.ReadBool(Settings, key, true), boolDefaultTrue);
    QCOMPARE(ini.ReadBool(Settings, key, false), boolDefaultFalse);
}

void tst_IniFile::readUnreadableFile()
{
    if (!permissionBitsApply(FDir->path()))
        QSKIP("running with the right to read any file (root): permission bits do not apply");
    writeBytes(FPath, "[Settings]\nLimit=20\n");
    // Takes away every permission, from the owner too. The reads must answer with their defaults
    // and must not throw, unlike a failed write.
    QVERIFY(QFile::setPermissions(FPath, QFileDevice::Permissions()));
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadInteger(Settings, QStringLiteral("Limit"), 50), 50);
    QCOMPARE(ini.ReadString(Settings, QStringLiteral("Limit"), QStringLiteral("none")), QStringLiteral("none"));
}

// A value outside the basic plane is one character: the cut never leaves half of it.
void tst_IniFile::readValueOfLongText()
{
    // Four bytes in UTF-8 and two code units in a QString. After 1022 letters the first clef is
    // character 1023 and is kept whole, giving 1024 code units; the second one is dropped. A cut
    // by code units would end between the two halves of the first clef.
    const QByteArray clef = "\xF0\x9D\x84\x9E"; // U+1D11E
    writeBytes(FPath, "[Settings]\nx=" + QByteArray(1022, 'a') + clef + clef + "\n");
    const QString text = TIniFile(FPath).ReadString(Settings, QStringLiteral("x"), QString());
    QCOMPARE(text, QString(1022, u'a') + QString::fromUtf8(clef));
}

void tst_IniFile::writeFreshFile()
{
    // Neither "config" nor "Quobble" exists yet, so the first write has to create both directories
    // as well as the file. Each later write adds its key below the ones before.
    const QString path = FDir->filePath(QStringLiteral("config/Quobble/QOB.INI"));
    TIniFile ini(path);
    ini.WriteInteger(Settings, QStringLiteral("Left"), 432);
    ini.WriteInteger(Settings, QStringLiteral("Top"), 343);
    ini.WriteInteger(Settings, QStringLiteral("Limit"), 50);
    ini.WriteBool(Settings, QStringLiteral("ShowHint"), true);
    ini.WriteString(Settings, FixedKey, FixedText);

    QCOMPARE(readBytes(path), FreshFile);
    QCOMPARE(temporaryCopies(QFileInfo(path).path()), QStringList());
    QCOMPARE(ini.ReadInteger(Settings, QStringLiteral("Left"), 0), 432);
    QCOMPARE(ini.ReadBool(Settings, QStringLiteral("ShowHint"), false), true);

    // Writing the same values again changes nothing.
    ini.WriteInteger(Settings, QStringLiteral("Left"), 432);
    ini.WriteBool(Settings, QStringLiteral("ShowHint"), true);
    QCOMPARE(readBytes(path), FreshFile);
}

void tst_IniFile::writeValueForms_data()
{
    // Both kinds share the integer column: for "bool" any value but 0 is passed on as true. As
    // true is stored as 1 and false as 0, reading the key back as an integer gives the column's
    // value again.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("zero") << "integer" << 0 << QByteArray("Limit=0");
    QTest::newRow("positive") << "integer" << 432 << QByteArray("Limit=432");
    QTest::newRow("negative") << "integer" << -50 << QByteArray("Limit=-50");
    QTest::newRow("largest") << "integer" << 2147483647 << QByteArray("Limit=2147483647");
    QTest::newRow("smallest") << "integer" << -2147483647 - 1 << QByteArray("Limit=-2147483648");
    QTest::newRow("true") << "bool" << 1 << QByteArray("Limit=1");
    QTest::newRow("false") << "bool" << 0 << QByteArray("Limit=0");
}

void tst_IniFile::writeValueForms()
{
    QFETCH(QString, kind);
    QFETCH(qint32, value);
    QFETCH(QByteArray, line);
    TIniFile ini(FPath);
    if (kind == QStringLiteral("bool"))
        ini.WriteBool(Settings, QStringLiteral("Limit"), value != 0);
    else
        ini.WriteInteger(Settings, QStringLiteral("Limit"), value);
    // The file did not exist before, so this compares all of it: the header, one line, and a line
    // feed as the line break of a new file.
    QCOMPARE(readBytes(FPath), "[Settings]\n" + line + "\n");
    QCOMPARE(ini.ReadInteger(Settings, QStringLiteral("Limit"), 12345), value);
}

void tst_IniFile::writeKeepsForeignContent_data()
{
    // Every row writes the integer 77 to one key of [Settings]. "after" is the whole file
    // expected, so each byte outside the changed or added line is checked too.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // Left also stands in [Other], with the value 9. The replacements below look for "Left=1\n"
    // and so change only the line in [Settings]; a writer that took the first Left in the file
    // would fail.
    const QByteArray handEdited = "; Quobble settings, edited by hand\n"
                                  "\n"
                                  "[Other]\n"
                                  "Left=9\n"
                                  "\n"
                                  "[Settings]\n"
                                  "; where the window was\n"
                                  "Left=1\n"
                                  "Top=2\n"
                                  "\n"
                                  "[Last]\n"
                                  "x = y\n";
    QTest::newRow("changed key keeps its place among comments and sections")
        << handEdited << "Left" << QByteArray(handEdited).replace("Left=1\n", "Left=77\n");
    // The new line goes after the last line of the section that is not blank, so the blank line
    // still separates the section from the next header.
    QTest::newRow("new key at the end of its section, before the blank line")
        << handEdited << "Limit" << QByteArray(handEdited).replace("Top=2\n", "Top=2\nLimit=77\n");
    // The whole line is written anew, so the indentation, the blanks around the equals sign and
    // the lower-case name disappear. The header is only matched, not written, and keeps its own
    // spelling.
    QTest::newRow("hand-written key spelling is replaced by the program's")
        << QByteArray("[settings]\n  left = 1 \nTop=2\n") << "Left" << QByteArray("[settings]\nLeft=77\nTop=2\n");
    QTest::newRow("empty value") << QByteArray("[Settings]\nLeft=\nTop=2\n") << "Left"
                                 << QByteArray("[Settings]\nLeft=77\nTop=2\n");
    QTest::newRow("section with only its header")
        << QByteArray("[Settings]\n[Other]\n") << "Left" << QByteArray("[Settings]\nLeft=77\n[Other]\n");
    QTest::newRow("new key after a trailing comment of the section")
        << QByteArray("[Settings]\nLeft=1\n;Top=5\n\n[Other]\n") << "Top"
        << QByteArray("[Settings]\nLeft=1\n;Top=5\nTop=77\n\n[Other]\n");
    QTest::newRow("new section at the end")
        << QByteArray("[Other]\na=b\n") << "Left" << QByteArray("[Other]\na=b\n[Settings]\nLeft=77\n");
    // A line break has to be put in before the new header, or it would run on from "a=b". The file
    // ended without a break and does so again afterwards.
    QTest::newRow("new section after a last line without line break")
        << QByteArray("[Other]\na=b") << "Left" << QByteArray("[Other]\na=b\n[Settings]\nLeft=77");
    QTest::newRow("new key after a last line without line break")
        << QByteArray("[Settings]\nLeft=1") << "Top" << QByteArray("[Settings]\nLeft=1\nTop=77");
    QTest::newRow("changed last line without line break")
        << QByteArray("[Settings]\nLeft=1") << "Left" << QByteArray("[Settings]\nLeft=77");
    QTest::newRow("CR LF file: changed key") << QByteArray("[Settings]\r\nLeft=1\r\nTop=2\r\n") << "Left"
                                             << QByteArray("[Settings]\r\nLeft=77\r\nTop=2\r\n");
    QTest::newRow("CR LF file: new key") << QByteArray("[Settings]\r\nLeft=1\r\n\r\n[Other]\r\n") << "Top"
                                         << QByteArray("[Settings]\r\nLeft=1\r\nTop=77\r\n\r\n[Other]\r\n");
    QTest::newRow("CR LF file: new section")
        << QByteArray("[Other]\r\na=b\r\n") << "Left" << QByteArray("[Other]\r\na=b\r\n[Settings]\r\nLeft=77\r\n");
    // New lines take the style of the first line break in the file, here CR LF. The line that ends
    // in a lone LF is not converted.
    QTest::newRow("mixed line breaks: the first one decides, the others stay")
        << QByteArray("[Settings]\r\nLeft=1\nTop=2\r\n") << "Limit"
        << QByteArray("[Settings]\r\nLeft=1\nTop=2\r\nLimit=77\r\n");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF[Settings]\nLeft=1\n") << "Left" << QByteArray("\xEF\xBB\xBF[Settings]\nLeft=77\n");
    QTest::newRow("file of only a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") << "Left" << QByteArray("\xEF\xBB\xBF[Settings]\nLeft=77\n");
    // Writing searches like reading does: only the first section counts, so Top is added there
    // although the second section has one. Changing the second Top instead would leave a value
    // that no read finds.
    QTest::newRow("first of duplicate sections") << QByteArray("[Settings]\nLeft=1\n[Settings]\nTop=2\n") << "Top"
                                                 << QByteArray("[Settings]\nLeft=1\nTop=77\n[Settings]\nTop=2\n");
    QTest::newRow("first of duplicate keys")
        << QByteArray("[Settings]\nLeft=1\nleft=2\n") << "Left" << QByteArray("[Settings]\nLeft=77\nleft=2\n");
    QTest::newRow("key before any section is left alone")
        << QByteArray("Left=1\n[Settings]\n") << "Left" << QByteArray("Left=1\n[Settings]\nLeft=77\n");
    QTest::newRow("commented key is left alone")
        << QByteArray("[Settings]\n;Left=1\n") << "Left" << QByteArray("[Settings]\n;Left=1\nLeft=77\n");
    // These bytes are not valid UTF-8 and contain NULs. They survive only if the file is handled
    // as bytes throughout; a trip through QString would turn them into replacement characters.
    const QByteArray garbage = bytesOf("[Other]\n\0\xFF\xFE junk\n\r\n[Settings]\nTop=2\n\0\n");
    QTest::newRow("NUL and garbage bytes kept")
        << garbage << "Top" << QByteArray(garbage).replace("Top=2\n", "Top=77\n");
    const QByteArray longLine = "[Other]\n" + QByteArray(200000, 'z') + "\n[Settings]\nTop=2\n";
    QTest::newRow("very long line kept") << longLine << "Top" << QByteArray(longLine).replace("Top=2", "Top=77");
}

void tst_IniFile::writeKeepsForeignContent()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    writeBytes(FPath, before);
    TIniFile ini(FPath);
    ini.WriteInteger(Settings, key, 77);
    QCOMPARE(readBytes(FPath), after);
    // Reading back shows that the line was written where a read looks first, which matters in the
    // rows with duplicate keys and sections.
    QCOMPARE(ini.ReadInteger(Settings, key, 0), 77);
}

void tst_IniFile::writeKeepsPermissions_data()
{
    // A replacement file would normally get its mode from its creation and the umask. Four
    // different modes make sure that the old mode is carried over and not merely hit by chance.
    QTest::addColumn<uint>("mode");
    QTest::newRow("private") << 0600u;
    QTest::newRow("group-readable") << 0640u;
    QTest::newRow("shared") << 0664u;
    QTest::newRow("world-readable") << 0604u;
}

void tst_IniFile::writeKeepsPermissions()
{
    QFETCH(uint, mode);
    writeBytes(FPath, "[Settings]\nLeft=1\n");
    // chmod sets the mode exactly, whereas the mode of a newly created file depends on the umask
    // of whoever runs the tests.
    QCOMPARE(::chmod(QFile::encodeName(FPath).constData(), mode), 0);
    TIniFile(FPath).WriteInteger(Settings, QStringLiteral("Left"), 2);
    QCOMPARE(readBytes(FPath), QByteArray("[Settings]\nLeft=2\n"));
    QCOMPARE(modeOf(FPath), mode);
}

void tst_IniFile::writeGivesNewFileTheUsualPermissions()
{
    // The umask belongs to the whole process, so it is fixed here and put back by the guard even
    // when a check returns early. With 022 the usual 0666 for a new file becomes 0644; a temporary
    // copy created as 0600 and left so would fail.
    const mode_t previous = ::umask(022);
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    TIniFile(FPath).WriteInteger(Settings, QStringLiteral("Left"), 2);
    QCOMPARE(modeOf(FPath), mode_t(0644));
}

// A settings file kept elsewhere and linked in (a managed dotfile) stays linked.
void tst_IniFile::writeThroughSymbolicLink()
{
    QVERIFY(QDir().mkdir(FDir->filePath(QStringLiteral("dotfiles"))));
    const QString real = FDir->filePath(QStringLiteral("dotfiles/QOB.INI"));
    writeBytes(real, "[Settings]\nLeft=1\n");
    QVERIFY(QFile::link(real, FPath));
    TIniFile(FPath).WriteInteger(Settings, QStringLiteral("Left"), 2);
    // Moving a finished copy over FPath itself would replace the link with a plain file and leave
    // the real file old. The link has to be resolved before anything is written.
    QVERIFY(QFileInfo(FPath).isSymLink());
    QCOMPARE(readBytes(real), QByteArray("[Settings]\nLeft=2\n"));
    // Both folders are searched, that of the link and that of the real file, because a leftover in
    // either would be a mistake.
    QCOMPARE(temporaryCopies(FDir->path()), QStringList());
    QCOMPARE(temporaryCopies(QFileInfo(real).path()), QStringList());
}

// A copy left by a writer that was killed goes with the next write; a copy another writer is still filling (it
// holds the lock) and files that only look similar stay.
void tst_IniFile::writeRemovesOnlyStaleCopies()
{
    writeBytes(FPath, "[Settings]\nLeft=1\n");
    const QString stale = FDir->filePath(QStringLiteral("QOB.INI.0badf00d.tmp"));
    const QString busy = FDir->filePath(QStringLiteral("QOB.INI.0000beef.tmp"));
    // Each name misses the pattern in one respect: no hex part, letters that are not hex digits,
    // another file's name in front, or something after ".tmp". They may be the user's own files,
    // so their content is compared as well.
    const QStringList lookAlikes
        = {QStringLiteral("QOB.INI.bak"), QStringLiteral("QOB.INI.tmp"), QStringLiteral("QOB.INI.zzzzzzzz.tmp"),
           QStringLiteral("OTHER.INI.0badf00d.tmp"), QStringLiteral("QOB.INI.0badf00d.tmp.keep")};
    writeBytes(stale, "[Settings]\nLe");
    writeBytes(busy, "[Settings]\nLe");
    for (const QString& name : lookAlikes)
        writeBytes(FDir->filePath(name), "mine");
    // A flock lock belongs to the opened file, not to the process. A second open of the same file
    // within this process therefore meets the lock just as another program would, and the test can
    // play the busy writer itself. The lock ends when the guard closes the descriptor.
    const int busyFd = ::open(QFile::encodeName(busy).constData(), O_RDONLY);
    QVERIFY(busyFd >= 0);
    const auto closeBusy = qScopeGuard([busyFd] { ::close(busyFd); });
    QCOMPARE(::flock(busyFd, LOCK_EX), 0);

    TIniFile(FPath).WriteInteger(Settings, QStringLiteral("Left"), 2);

    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(busy));
    for (const QString& name : lookAlikes)
        QCOMPARE(readBytes(FDir->filePath(name)), QByteArray("mine"));
    QCOMPARE(readBytes(FPath), QByteArray("[Settings]\nLeft=2\n"));
}

void tst_IniFile::writeFailure_data()
{
    QTest::addColumn<QString>("setup");
    // Marks the rows that rely on a refused permission. They are skipped for a user to whom
    // permission bits do not apply; the others fail for everyone.
    QTest::addColumn<bool>("needsPermissionBits");
    QTest::newRow("directory in the file's place") << "directory" << false;
    QTest::newRow("fifo in the file's place") << "fifo" << false;
    QTest::newRow("directory cannot be created: a file in its place") << "parent is a file" << false;
    QTest::newRow("disk full") << "disk full" << false;
    QTest::newRow("read-only file") << "read-only file" << true;
    QTest::newRow("read-only directory") << "read-only directory" << true;
    QTest::newRow("directory cannot be created: read-only parent") << "read-only parent" << true;
}

void tst_IniFile::writeFailure()
{
    QFETCH(QString, setup);
    QFETCH(bool, needsPermissionBits);
    if (needsPermissionBits && !permissionBitsApply(FDir->path()))
        QSKIP("running with the right to write any file (root): permission bits cannot make this write fail");

    const QByteArray old = "; mine\n[Settings]\nLeft=1\n";
    QString path = FPath;
    // The full disk is imitated with a limit on file size. Crossing it raises SIGXFSZ, which ends
    // the process by default; with the signal ignored, the write returns an error instead. Limit
    // and handler hold for the whole process, so the guard restores both on every way out.
    rlimit oldLimit {};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
    });

    if (setup == QStringLiteral("directory")) {
        QVERIFY(QDir().mkdir(FPath));
    } else if (setup == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(FPath).constData(), 0600), 0);
    } else if (setup == QStringLiteral("parent is a file")) {
        // A plain file takes the name that the directory would need, so creating the directory
        // fails for every user.
        writeBytes(FDir->filePath(QStringLiteral("Quobble")), old);
        path = FDir->filePath(QStringLiteral("Quobble/QOB.INI"));
    } else if (setup == QStringLiteral("disk full")) {
        writeBytes(FPath, old);
    } else if (setup == QStringLiteral("read-only file")) {
        writeBytes(FPath, old);
        // The directory stays writable here, so a new copy could be made and moved over the file.
        // The write must be refused all the same, because the file itself is marked read-only.
        QVERIFY(QFile::setPermissions(FPath, QFile::ReadOwner | QFile::ReadGroup));
    } else if (setup == QStringLiteral("read-only directory")) {
        QVERIFY(QDir().mkdir(FDir->filePath(QStringLiteral("Quobble"))));
        path = FDir->filePath(QStringLiteral("Quobble/QOB.INI"));
        writeBytes(path, old);
        // Read and execute permission remain, so that treeOf can still list the folder and read
        // the file while nothing new can be created in it.
        QVERIFY(QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (setup == QStringLiteral("read-only parent")) {
        QVERIFY(QDir().mkdir(FDir->filePath(QStringLiteral("config"))));
        QVERIFY(QFile::setPermissions(FDir->filePath(QStringLiteral("config")), QFile::ReadOwner | QFile::ExeOwner));
        path = FDir->filePath(QStringLiteral("config/Quobble/QOB.INI"));
    }
    // Taken after the setup and before the write, so the comparison at the end covers only what
    // the failed write did.
    const QStringList before = treeOf(FDir->path());

    TIniFile ini(path);
    if (setup == QStringLiteral("disk full")) {
        // Files may grow to 64 bytes only: the write of the new content fails as on a full disk.
        const rlimit small {64, oldLimit.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // Stays in place if nothing is thrown, so a write that wrongly reports success fails at the
    // message comparison.
    QString message = QStringLiteral("<no error>");
    QString what;
    try {
        ini.WriteString(Settings, FixedKey, QString(200, u'v'));
    } catch (const EQuobbleError& error) {
        message = error.Message();
        what = QString::fromStdString(error.what());
    }
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    // The message is the same for every cause and ends with the full path as it was given.
    QCOMPARE(message, QStringLiteral("Unable to write to ") + path);
    QCOMPARE(what, message);
    // Also catches a half-written temporary copy, a changed mode, or a parent folder that was
    // created before the failure.
    QCOMPARE(treeOf(FDir->path()), before);
}

void tst_IniFile::writeRetryAfterReadOnlyFileMadeWritable()
{
    writeBytes(FPath, "[Settings]\nLeft=1\n");
    // The same object makes the failing and the later write. This shows that a failure leaves no
    // state behind that would block the retry or make it lose the value.
    TIniFile ini(FPath);
    if (permissionBitsApply(FDir->path())) {
        QVERIFY(QFile::setPermissions(FPath, QFile::ReadOwner));
        QVERIFY_THROWS_EXCEPTION(EQuobbleError, ini.WriteInteger(Settings, QStringLiteral("Left"), 2));
        QCOMPARE(readBytes(FPath), QByteArray("[Settings]\nLeft=1\n"));
        QVERIFY(QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner));
    } else {
        // Without permission bits, a directory in the file's place stands in for the refusal.
        QVERIFY(QFile::rename(FPath, FPath + QStringLiteral(".aside")));
        QVERIFY(QDir().mkdir(FPath));
        QVERIFY_THROWS_EXCEPTION(EQuobbleError, ini.WriteInteger(Settings, QStringLiteral("Left"), 2));
        QVERIFY(QDir().rmdir(FPath));
        QVERIFY(QFile::rename(FPath + QStringLiteral(".aside"), FPath));
    }
    ini.WriteInteger(Settings, QStringLiteral("Left"), 2);
    QCOMPARE(readBytes(FPath), QByteArray("[Settings]\nLeft=2\n"));
}

void tst_IniFile::writeRejectsWhatTheFormatCannotHold_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The value would put a second line into the file, and that line would read as the header of
    // another section.
    QTest::newRow("line break in the value") << Settings << "Left"
                                             << "1\n[Other]";
    // A CR before the line break is taken as part of the break when reading, so the value would
    // not come back as written.
    QTest::newRow("CR in the value") << Settings << "Left"
                                     << "1\r";
    // The first equals sign ends the key, so the line would read back as key "a" with the value
    // "b=1".
    QTest::newRow("equals sign in the key") << Settings << "a=b"
                                            << "1";
    // Blanks around a name are ignored, so the one in front does not hide the semicolon and the
    // line would be a comment.
    QTest::newRow("key that reads as a comment") << Settings << " ;Left"
                                                 << "1";
    QTest::newRow("key that reads as a header") << Settings << "[Left"
                                                << "1";
    QTest::newRow("line break in the key") << Settings << "Le\nft"
                                           << "1";
    // The name would end at the first bracket, and the section would be found as "Sett" instead.
    QTest::newRow("bracket in the section") << "Sett]ings"
                                            << "Left"
                                            << "1";
    QTest::newRow("line break in the section") << "Settings\n"
                                               << "Left"
                                               << "1";
}

void tst_IniFile::writeRejectsWhatTheFormatCannotHold()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    writeBytes(FPath, FreshFile);
    TIniFile ini(FPath);
    // A different exception from the one for a failed disk write: the arguments themselves are at
    // fault, so trying again cannot help. The comparison after it shows that the check comes
    // before any change to the file.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ini.WriteString(section, key, value));
    QCOMPARE(readBytes(FPath), FreshFile);
}

void tst_IniFile::settingsFilePath()
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldName = QCoreApplication::applicationName();
    // The variable and the application name are shared by the whole process and are restored even
    // after a failed check. A null array means that the variable was not set at all, so it is
    // removed again and not set to an empty text.
    const auto restore = qScopeGuard([&] {
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QCoreApplication::setApplicationName(oldName);
    });
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir->path()));
    QCoreApplication::setApplicationName(QStringLiteral("Quobble"));

    const QString path = SettingsFilePath();
    QCOMPARE(path, FDir->path() + QStringLiteral("/Quobble/QOB.INI"));
    // Asking for the path must not create the folder. It comes into being with the first write, in
    // the next line.
    QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
    TIniFile(path).WriteInteger(Settings, QStringLiteral("Left"), 432);
    QCOMPARE(readBytes(path), QByteArray("[Settings]\nLeft=432\n"));
}

// Starts the separate writer program with the path as its first argument and waits until it is
// done. Success needs a normal exit with code 0; if not, its error output becomes the failure
// message.
void tst_IniFile::runWriter(const QString& path, const QStringList& arguments)
{
    QProcess writer;
    writer.start(QStringLiteral(INI_WRITER_PATH), QStringList {path} + arguments);
    QVERIFY2(writer.waitForFinished(60000), qPrintable(writer.errorString()));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
}

// A writer that rewrites the file in a loop is killed at random moments: the file is always whole, with every key
// and all foreign content, and at most the one copy of the killed writer is left until the next write removes it.
void tst_IniFile::killedWriterLeavesWholeFile()
{
    // Foreign content makes each write long enough for kills to land inside it.
    QByteArray head = "; written by hand\n";
    for (int i = 0; i < 3000; ++i)
        head += "; filler line " + QByteArray::number(i) + " keeps each write busy for a while\n";
    const QByteArray tail = "\n[Other]\nkeep=me\n";
    writeBytes(FPath, head + FreshFile + tail);
    // Matches the whole part between head and tail, with each key exactly once and in its original
    // order. A cut-off, doubled or missing line fails. The value of Left is captured to tell which
    // run wrote it.
    static const QRegularExpression whole(
        QStringLiteral("^\\[Settings\\]\nLeft=(-?\\d+)\nTop=-?\\d+\nLimit=\\d+\nShowHint=[01]\n"
                       "Yes that is a great software=Developped by Orvalin\n$"));

    const int runs = 30;
    int runsThatWrote = 0;
    int killsThatLeftACopy = 0;
    for (int run = 1; run <= runs; ++run) {
        // The bases are a million apart. Run 3 starts at 3000000, so a smaller Left still comes
        // from an earlier run, and one at or above the base shows that this run completed a write.
        const qint64 base = run * 1000000LL;
        QProcess writer;
        writer.start(QStringLiteral(INI_WRITER_PATH), {FPath, QStringLiteral("loop"), QString::number(base)});
        QVERIFY(writer.waitForStarted());
        // Waits for the first output, so the kill does not merely hit a program that is still
        // starting.
        QVERIFY(writer.waitForReadyRead(10000));
        // Between 2 and 40 milliseconds, chosen anew for each run, so that the kills fall on
        // different stages of a write.
        QThread::usleep(QRandomGenerator::global()->bounded(2000, 40000));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        // Confirms that the writer died from the signal. One that had ended by itself would prove
        // nothing about interrupted writes.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        const QByteArray content = readBytes(FPath);
        // Checked before the middle part is cut out by the lengths of head and tail, since that
        // cut is right only if both are present.
        QVERIFY2(content.startsWith(head) && content.endsWith(tail), qPrintable(QString("run %1").arg(run)));
        const QString settings
            = QString::fromUtf8(content.mid(head.size(), content.size() - head.size() - tail.size()));
        const QRegularExpressionMatch match = whole.match(settings);
        QVERIFY2(match.hasMatch(), qPrintable(QString("run %1 left:\n%2").arg(run).arg(settings)));
        const TIniFile ini(FPath);
        // The class has to agree with the raw bytes. The next line asks for the foreign key in
        // another letter case, which the lookup ignores.
        QCOMPARE(ini.ReadInteger(Settings, QStringLiteral("Left"), 0), match.captured(1).toInt());
        QCOMPARE(ini.ReadString(QStringLiteral("other"), QStringLiteral("KEEP"), QString()), QStringLiteral("me"));
        if (match.captured(1).toLongLong() >= base)
            ++runsThatWrote;

        const QStringList copies = temporaryCopies(FDir->path());
        // The limit holds across runs: each writer clears away its predecessor's copy when it
        // writes, so copies do not pile up over the 30 kills.
        QVERIFY2(copies.size() <= 1, qPrintable(copies.join(u' ')));
        killsThatLeftACopy += static_cast<int>(copies.size());
    }
    // Guards against a test that passes without showing anything: if every writer had been killed
    // before its first write, the file would be whole simply because nobody touched it.
    QVERIFY2(runsThatWrote > 0, "no writer got a write done before it was killed");
    qInfo("%d of %d writers wrote before the kill; %d kills left a copy", runsThatWrote, runs, killsThatLeftACopy);

    // A single undisturbed write must remove whatever the last kill left behind.
    TIniFile(FPath).WriteBool(Settings, QStringLiteral("ShowHint"), true);
    QCOMPARE(temporaryCopies(FDir->path()), QStringList());
}

// Two program runs closing one after the other: each writes all its keys, the last one's values remain.
void tst_IniFile::lastOfTwoWritersWins()
{
    runWriter(FPath, {QStringLiteral("repeat"), QStringLiteral("7"), QStringLiteral("1")});
    runWriter(FPath, {QStringLiteral("repeat"), QStringLiteral("432"), QStringLiteral("1")});
    // All the values come from the second run, which was given 432; nothing of the first run's 7
    // remains. The keys still appear only once, as the second run changed the existing lines.
    QCOMPARE(readBytes(FPath),
             QByteArray("[Settings]\nLeft=432\nTop=-432\nLimit=28\nShowHint=0\n"
                        "Yes that is a great software=Developped by Orvalin\n"));
    QCOMPARE(temporaryCopies(FDir->path()), QStringList());
}

// Writers running at once may interleave their keys, but the file is never torn and no copy is left.
void tst_IniFile::concurrentWritersNeverTearTheFile()
{
    QProcess first;
    QProcess second;
    // Both are started before either is waited for, so that their 20 rounds overlap.
    first.start(QStringLiteral(INI_WRITER_PATH),
                {FPath, QStringLiteral("repeat"), QStringLiteral("1000"), QStringLiteral("20")});
    second.start(QStringLiteral(INI_WRITER_PATH),
                 {FPath, QStringLiteral("repeat"), QStringLiteral("2000"), QStringLiteral("20")});
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    // Left and Top are matched separately, so one may come from the writer started with 1000 and
    // the other from the one started with 2000. Each line must still be complete and occur once,
    // and nothing may follow the last one.
    static const QRegularExpression whole(
        QStringLiteral("^\\[Settings\\]\nLeft=[12]0\\d\\d\nTop=-[12]0\\d\\d\nLimit=\\d+\nShowHint=[01]\n"
                       "Yes that is a great software=Developped by Orvalin\n$"));
    const QString content = QString::fromUtf8(readBytes(FPath));
    QVERIFY2(whole.match(content).hasMatch(), qPrintable(content));
    QCOMPARE(temporaryCopies(FDir->path()), QStringList());
}

void tst_IniFile::fuzzCorpus_data()
{
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(FUZZ_CORPUS_DIR));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    // An empty or wrong folder would give no rows, so it is reported here as a failure.
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

// The seed inputs of the fuzzer, run through the same checks it makes.
void tst_IniFile::fuzzCorpus()
{
    QFETCH(QString, path);
    const QByteArray data = readBytes(path);
    // The check returns a description of what went wrong, or an empty text if nothing did. It gets
    // the test's own temporary folder to work in, which is new for each input.
    const QString fault = FuzzIniFile(data, FDir->path());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Creates a QCoreApplication without a graphical interface, so the tests run without a display;
// the settings path test relies on its application name. The moc file is included after it because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_inifile.moc"
