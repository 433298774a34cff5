// SPDX-License-Identifier: Unlicense
// The settings file's text in memory: the reading rules, the bytes a write keeps, and edits that agree with a fresh
// parse of their result.
#include "TestPaths.h"
#include "core/IniText.h"
#include "fuzz/FuzzIniText.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <stdexcept>

namespace {

// Bytes of a literal, embedded NULs included.
template<qsizetype N> QByteArray bytesOf(const char (&text)[N])
{
    // N counts the terminating NUL of the literal, hence N - 1. The length is passed explicitly
    // because a QByteArray made from a bare pointer would end at the first NUL.
    return QByteArray(text, N - 1);
}

} // namespace

// Checks TIniText on byte strings alone, with no settings file involved. The fixture has no
// members: each test builds its own TIniText, gives it the bytes of a data row and compares values
// read or the exact result of Bytes(). Expected values are written out by hand, except in
// editsAgreeWithAFreshParse(), where a second parse is the judge, and fuzzCorpus(), where the
// fuzzer's own checks are.
class tst_IniText : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void readValueOfLongText();

    void writeFreshText();
    void writeValueForms_data();
    void writeValueForms();
    void writeKeepsForeignContent_data();
    void writeKeepsForeignContent();
    void writeRejectsWhatTheFormatCannotHold_data();
    void writeRejectsWhatTheFormatCannotHold();
    void editsAgreeWithAFreshParse_data();
    void editsAgreeWithAFreshParse();

    void fuzzCorpus_data();
    void fuzzCorpus();
};

void tst_IniText::read_data()
{
    // Every row reads one key with all three readers; the defaults are "<default>", 12345 and true/false.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("integer");
    // Two Boolean columns are needed to recognise the default: a value that converts gives the
    // same answer in both, one that does not gives true here and false in the next.
    QTest::addColumn<bool>("boolDefaultTrue");
    QTest::addColumn<bool>("boolDefaultFalse");

    const QString none = QStringLiteral("<default>");
    auto row = [&](const char* name, const QByteArray& content, const QString& key, const QString& text, qint32 integer,
                   bool onTrue, bool onFalse) {
        QTest::newRow(name) << content << key << text << integer << onTrue << onFalse;
    };
    // Works out all expectations from the number. "2" expects true twice, "0" false twice, and
    // "abc", marked by 12345, expects true and then false, the defaults themselves. A row can
    // therefore not test a real value of 12345.
    auto number = [&](const char* name, const QByteArray& value, qint32 integer) {
        const bool isDefault = integer == 12345;
        row(name, "[Settings]\nLimit=" + value + "\n", "Limit", QString::fromUtf8(value), integer,
            isDefault || integer != 0, !isDefault && integer != 0);
    };

    row("empty text", "", "Limit", none, 12345, true, false);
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
    // Sixteen zeros before FF: leading zeros do not count towards the range, so a plain limit on
    // the number of digits would be wrong.
    number("hex with many leading zeros", "$0000000000000000FF", 255);
    number("0x alone is too short to convert", "0x", 12345);
    number("0x1", "0x1", 1);
    number("$ alone", "$", 12345);
    number("sign alone", "-", 12345);
    number("two signs", "+-5", 12345);
    // A minus sign goes with decimal digits and with the $ form, as in -$1F, but not with 0x.
    number("minus before 0x", "-0x1E", 12345);
    number("sign after $", "$-1", 12345);
    number("hex digits without $", "1F", 12345);
    number("exponent", "1e3", 12345);
    number("inner blank", "12 34", 12345);
    number("trailing letter", "5x", 12345);
    // These bytes are U+FF15, which Unicode counts as a digit with the value 5. Only ASCII digits
    // are accepted.
    number("fullwidth digit", "\xEF\xBC\x95", 12345);
    number("largest", "2147483647", 2147483647);
    number("one past the largest", "2147483648", 12345);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the literal would
    // have a wider type before the minus is applied.
    number("smallest", "-2147483648", -2147483647 - 1);
    number("one below the smallest", "-2147483649", 12345);
    number("largest in hex", "$7FFFFFFF", 2147483647);
    // Hex is not wrapped into the negative range: $80000000 is 2147483648, one too many, while the
    // same digits after a minus give the smallest value below.
    number("hex past the largest", "$80000000", 12345);
    number("smallest in hex", "-$80000000", -2147483647 - 1);
    number("0xFFFFFFFF is out of range", "0xFFFFFFFF", 12345);
    // Larger than 64 bits can hold, so the range has to be watched while digits are added up; a
    // check of the finished sum could see a wrapped number.
    number("twenty digits", "99999999999999999999", 12345);
    // The key exists, so the text reader returns the empty value and not its default; only the
    // number and Boolean readers fall back.
    number("empty value", "", 12345);

    row("blanks around value", "[Settings]\nLimit= \t 20 \t\n", "Limit", "20", 20, true, true);
    row("section and key case", "[sEtTiNgS]\nlIMIT=20\n", "Limit", "20", 20, true, true);
    row("blanks around names", "  [ Settings ]  \n\t Limit \t=20\n", "Limit", "20", 20, true, true);
    row("blanks inside the asked names", "[Settings]\nLimit=20\n", " Limit ", "20", 20, true, true);
    // The file has a capital É and the question a small é. Case is ignored for ASCII letters only,
    // so the names differ.
    row("non-ASCII names compare exactly", "[Settings]\n\xC3\x89T\xC3\x89=20\n", "\xC3\xA9t\xC3\xA9", none, 12345, true,
        false);
    row("CR LF", "[Settings]\r\nLimit=20\r\nTop=5\r\n", "Limit", "20", 20, true, true);
    row("stray CR before CR LF", "[Settings]\r\r\nLimit=20\r\r\n", "Limit", "20", 20, true, true);
    row("byte-order mark", "\xEF\xBB\xBF[Settings]\nLimit=20\n", "Limit", "20", 20, true, true);
    row("no line break at the end", "[Settings]\nLimit=20", "Limit", "20", 20, true, true);
    row("first of duplicate sections", "[Settings]\nLimit=20\n[SETTINGS]\nLimit=30\nTop=7\n", "Limit", "20", 20, true,
        true);
    // The search ends with the first section of that name, so Top in the second one is not found.
    // Writing follows the same rule.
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
    // A line that begins with a bracket counts as a header even if the closing one is missing.
    row("header without closing bracket", "[Settings\nLimit=20\n", "Limit", "20", 20, true, true);
    row("text after the header", "[Settings] ; window\nLimit=20\n", "Limit", "20", 20, true, true);
    row("empty key does not match", "[Settings]\n=20\nLimit=30\n", "Limit", "30", 30, true, true);
    row("empty key asked for", "[Settings]\n=20\nLimit=30\n", "", "20", 20, true, true);
    // The line is split at its first equals sign, and the later one belongs to the value.
    row("equals sign in the value", "[Settings]\nYes that is a great software=a=b\n", FixedKey, "a=b", 12345, true,
        false);
    row("fixed text with blanks", "[Settings]\nYes that is a great software = Developped by Orvalin \n", FixedKey,
        FixedText, 12345, true, false);
    row("UTF-8 value", "[Settings]\nLimit=\xC3\xA9t\xC3\xA9\n", "Limit", QStringLiteral(u"\u00e9t\u00e9"), 12345, true,
        false);
    // The literal is split before the 5 because a hex escape takes in every hex digit that
    // follows. U+FEFF counts as a mark at the start of the whole text only; here it is a character
    // of the value and spoils the number.
    row("value beginning with U+FEFF keeps it",
        "[Settings]\nLimit=\xEF\xBB\xBF"
        "5\n",
        "Limit",
        QStringLiteral(u"\uFEFF"
                       "5"),
        12345, true, false);
    // ED A4 begins a three-byte character that never ends. The fragment is dropped, not replaced,
    // so 7 still converts.
    row("a value ending in an incomplete character reads without it", "[Settings]\nLimit=7\xED\xA4\n", "Limit", "7", 7,
        true, true);
    // FF can never occur in UTF-8, so it is no unfinished character and becomes U+FFFD.
    row("malformed UTF-8 value", "[Settings]\nLimit=\xFF\n", "Limit", QString(QChar::ReplacementCharacter), 12345, true,
        false);
    // The literals are split so that the 0 is not read as part of the octal escape, and the length
    // 3 is given because fromUtf8() would otherwise end at the NUL.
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
    // The NUL before the bracket makes this an ordinary foreign line, so Limit belongs to no
    // section.
    row("garbage header hides the keys", bytesOf("\0[Settings]\nLimit=20\n"), "Limit", none, 12345, true, false);
    row("very long foreign line", "[Other]\n" + QByteArray(100000, 'a') + "\n[Settings]\nLimit=20\n", "Limit", "20", 20,
        true, true);
    row("5000-character value is cut to 1023", "[Settings]\nLimit=" + QByteArray(5000, 'x') + "\n", "Limit",
        QString(1023, u'x'), 12345, true, false);
    row("1023 characters are kept", "[Settings]\nLimit=" + QByteArray(1023, 'y') + "\n", "Limit", QString(1023, u'y'),
        12345, true, false);
    // The cut comes before the conversion: 1022 zeros and the 1 make 1023 characters, the 2 is
    // gone, and the number is 1 and not 12.
    row("digits beyond 1023 characters are not read", "[Settings]\nLimit=" + QByteArray(1022, '0') + "12\n", "Limit",
        QString(1022, u'0') + u'1', 1, true, true);
    // 2000 characters of two bytes each. A cut at 1023 bytes would keep about half of what is
    // expected and split a character.
    row("cut counts characters, not bytes",
        "[Settings]\nLimit=" + QByteArray(2000, 'x').replace("x", "\xC3\xA9") + "\n", "Limit",
        QString(1023, QChar(0xE9)), 12345, true, false);
    const QByteArray clef = "\xF0\x9D\x84\x9E"; // U+1D11E, four bytes of UTF-8
    QString clefs;
    // Each clef takes two UTF-16 units, so the expected string has a size() of 2046 although it
    // counts as 1023 characters.
    for (int i = 0; i < 1023; ++i)
        clefs += QString::fromUtf8(clef);
    row("cut of four-byte characters", "[Settings]\nLimit=" + clef.repeated(2000) + "\n", "Limit", clefs, 12345, true,
        false);
    // Each malformed byte counts as one character towards the limit and comes out as one U+FFFD.
    row("cut of malformed bytes", "[Settings]\nLimit=" + QByteArray(5000, '\xFF') + "\n", "Limit",
        QString(1023, QChar::ReplacementCharacter), 12345, true, false);
}

void tst_IniText::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(qint32, integer);
    QFETCH(bool, boolDefaultTrue);
    QFETCH(bool, boolDefaultFalse);

    const TIniText ini(content);
    QCOMPARE(ini.ReadString(IniSection, key, QStringLiteral("<default>")), text);
    QCOMPARE(ini.ReadInteger(IniSection, key, 12345), integer);
    QCOMPARE(ini.ReadBool(IniSection, key, true), boolDefaultTrue);
    QCOMPARE(ini.ReadBool(IniSection, key, false), boolDefaultFalse);
    // Reading never tidies the text: the byte-order mark, stray carriage returns and garbage are
    // still there afterwards.
    QCOMPARE(ini.Bytes(), content);
}

// A value outside the basic plane is one character: the cut never leaves half of it.
void tst_IniText::readValueOfLongText()
{
    const QByteArray clef = "\xF0\x9D\x84\x9E"; // U+1D11E
    // 1022 letters and two clefs make 1024 characters, one too many. The first clef is kept whole,
    // which gives 1024 UTF-16 units; a cut at 1023 units would leave half a surrogate pair.
    const TIniText ini("[Settings]\nx=" + QByteArray(1022, 'a') + clef + clef + "\n");
    QCOMPARE(ini.ReadString(IniSection, QStringLiteral("x"), QString()), QString(1022, u'a') + QString::fromUtf8(clef));
}

// The bytes a first run writes, and writing the same values again changes nothing.
void tst_IniText::writeFreshText()
{
    TIniText ini;
    writeFirstRun(ini);
    QCOMPARE(ini.Bytes(), FreshSettingsFile);
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Left"), 0), 432);
    QCOMPARE(ini.ReadBool(IniSection, QStringLiteral("ShowHint"), false), true);

    // The second round has to find each line and replace it. Appending instead would leave
    // duplicate keys that reading hides, since only the first is read, so the bytes are compared.
    writeFirstRun(ini);
    QCOMPARE(ini.Bytes(), FreshSettingsFile);
}

void tst_IniText::writeValueForms_data()
{
    QTest::addColumn<QString>("kind");
    // The Boolean rows carry 0 or 1 here, which is also what the file must hold, so the read-back
    // as an integer works for both kinds.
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

void tst_IniText::writeValueForms()
{
    QFETCH(QString, kind);
    QFETCH(qint32, value);
    QFETCH(QByteArray, line);
    TIniText ini;
    if (kind == QStringLiteral("bool"))
        ini.WriteBool(IniSection, QStringLiteral("Limit"), value != 0);
    else
        ini.WriteInteger(IniSection, QStringLiteral("Limit"), value);
    // An empty text has no line break to imitate, so the new header and line end in a plain LF.
    QCOMPARE(ini.Bytes(), "[Settings]\n" + line + "\n");
    QCOMPARE(ini.ReadInteger(IniSection, QStringLiteral("Limit"), 12345), value);
}

void tst_IniText::writeKeepsForeignContent_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // Left=9 in [Other] stands before the wanted key, so a write that ignored sections would
    // change the wrong line. The expected results come from replace(), which changes every match,
    // so the text to be replaced must occur only once.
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
    // The new line goes after the last line of the section that is not blank, so the gap before
    // [Last] stays where it was.
    QTest::newRow("new key at the end of its section, before the blank line")
        << handEdited << "Limit" << QByteArray(handEdited).replace("Top=2\n", "Top=2\nLimit=77\n");
    // The whole line is written anew, which drops its blanks and its spelling, but the header
    // keeps its own lower case.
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
    // The missing line break is supplied between old and new text, while the end stays as it was,
    // without one.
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
    // The added line copies the first break of the file, CR LF, even though the line Left=1 uses a
    // plain LF. Existing breaks are not made uniform.
    QTest::newRow("mixed line breaks: the first one decides, the others stay")
        << QByteArray("[Settings]\r\nLeft=1\nTop=2\r\n") << "Limit"
        << QByteArray("[Settings]\r\nLeft=1\nTop=2\r\nLimit=77\r\n");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF[Settings]\nLeft=1\n") << "Left" << QByteArray("\xEF\xBB\xBF[Settings]\nLeft=77\n");
    // The header follows the mark directly: the mark is no unfinished line that would need a break
    // first.
    QTest::newRow("file of only a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") << "Left" << QByteArray("\xEF\xBB\xBF[Settings]\nLeft=77\n");
    // Top=2 stands in the second section, which reading does not search. Changing it there would
    // make the written value unreadable, so the key is added to the first section.
    QTest::newRow("first of duplicate sections") << QByteArray("[Settings]\nLeft=1\n[Settings]\nTop=2\n") << "Top"
                                                 << QByteArray("[Settings]\nLeft=1\nTop=77\n[Settings]\nTop=2\n");
    QTest::newRow("first of duplicate keys")
        << QByteArray("[Settings]\nLeft=1\nleft=2\n") << "Left" << QByteArray("[Settings]\nLeft=77\nleft=2\n");
    QTest::newRow("key before any section is left alone")
        << QByteArray("Left=1\n[Settings]\n") << "Left" << QByteArray("Left=1\n[Settings]\nLeft=77\n");
    QTest::newRow("commented key is left alone")
        << QByteArray("[Settings]\n;Left=1\n") << "Left" << QByteArray("[Settings]\n;Left=1\nLeft=77\n");
    // Built with bytesOf() because the text contains NULs, which would cut short a QByteArray made
    // from the plain literal.
    const QByteArray garbage = bytesOf("[Other]\n\0\xFF\xFE junk\n\r\n[Settings]\nTop=2\n\0\n");
    QTest::newRow("NUL and garbage bytes kept")
        << garbage << "Top" << QByteArray(garbage).replace("Top=2\n", "Top=77\n");
    const QByteArray longLine = "[Other]\n" + QByteArray(200000, 'z') + "\n[Settings]\nTop=2\n";
    QTest::newRow("very long line kept") << longLine << "Top" << QByteArray(longLine).replace("Top=2", "Top=77");
}

void tst_IniText::writeKeepsForeignContent()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    TIniText ini(before);
    ini.WriteInteger(IniSection, key, 77);
    QCOMPARE(ini.Bytes(), after);
    // The same object is asked, so this also covers its record of where the lines are after the
    // edit, not only the bytes it produced.
    QCOMPARE(ini.ReadInteger(IniSection, key, 0), 77);
}

void tst_IniText::writeRejectsWhatTheFormatCannotHold_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const auto row = [](const char* name, const char* section, const char* key, const char* value) {
        QTest::newRow(name) << QString::fromUtf8(section) << QString::fromUtf8(key) << QString::fromUtf8(value);
    };
    row("line break in the value", "Settings", "Left", "1\n[Other]");
    // A carriage return before the line break is read as part of the break, so the value would
    // come back without it.
    row("CR in the value", "Settings", "Left", "1\r");
    // The line would be a=b=1, which reads back as key "a" with the value "b=1".
    row("equals sign in the key", "Settings", "a=b", "1");
    // Blanks around a name are ignored when reading, so the blank in front does not stop the line
    // from being a comment.
    row("key that reads as a comment", "Settings", " ;Left", "1");
    row("key that reads as a header", "Settings", "[Left", "1");
    row("line break in the key", "Settings", "Le\nft", "1");
    row("bracket in the section", "Sett]ings", "Left", "1");
    // The break stands at the very end, where surrounding blanks are otherwise ignored; it is
    // refused all the same.
    row("line break in the section", "Settings\n", "Left", "1");
}

void tst_IniText::writeRejectsWhatTheFormatCannotHold()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TIniText ini(FreshSettingsFile);
    // The check can be made without a TIniText, so a caller can refuse bad input before it has any
    // text to work on. Writing must apply the same rules by itself.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TIniText::CheckWritable(section, key, value));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ini.WriteString(section, key, value));
    // The exception has to come before the first change, so no half-made edit is left behind.
    QCOMPARE(ini.Bytes(), FreshSettingsFile);
}

void tst_IniText::editsAgreeWithAFreshParse_data()
{
    // Each write is "section|key|value"; lengths change so that every line after an edit moves.
    QTest::addColumn<QByteArray>("before");
    // A section, key or value containing "|" cannot be expressed here, because the test splits at
    // every bar.
    QTest::addColumn<QStringList>("writes");

    // The order matters: Left grows and Top is written in [Settings], then [Other] is changed,
    // which fails if its lines were not moved along. [New] is made by one write and extended by
    // the next, and the last write shortens Left to an empty value.
    const QStringList grow = {QStringLiteral("Settings|Left|123456789"),
                              QStringLiteral("Settings|Top|1"),
                              QStringLiteral("Other|x|a long value that moves the rest"),
                              QStringLiteral("Settings|Limit|5"),
                              QStringLiteral("New|k|v"),
                              QStringLiteral("New|k2|v2"),
                              QStringLiteral("Settings|Left|")};
    QTest::newRow("two sections") << QByteArray("[Settings]\nLeft=1\nTop=22\n\n[Other]\nx=1\ny=2\n") << grow;
    QTest::newRow("CR LF, comments, no final line break")
        << QByteArray("; mine\r\n[Settings]\r\nLeft=1\r\n; trailing comment\r\n\r\n[Other]\r\nx=1") << grow;
    QTest::newRow("duplicates and foreign lines")
        << QByteArray("junk\n[settings]\nleft=1\nLEFT=2\n[Settings]\nTop=3\n[other]\nx\n") << grow;
    // At the parse this text has no line break at all. The first write adds LF after the CR, which
    // makes a CR LF, and a fresh parse would take that as the file's style; the edited object has
    // to switch to it too.
    QTest::newRow("a last line that ends in a carriage return: the first line break becomes CR LF")
        << QByteArray("junk\r") << grow;
    QTest::newRow("byte-order mark and empty") << QByteArray("\xEF\xBB\xBF") << grow;
    QTest::newRow("empty") << QByteArray() << grow;
}

// The lines found at the parse are moved along with every edit: what an edited text reads is what the same bytes
// read when parsed anew, and a further write puts its line where it goes in both.
void tst_IniText::editsAgreeWithAFreshParse()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);
    // Includes sections and keys that a row does not have, or not yet, so wrongly finding
    // something is noticed as well as losing it.
    const QStringList sections = {QStringLiteral("Settings"), QStringLiteral("Other"), QStringLiteral("New")};
    const QStringList keys
        = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Limit"), QStringLiteral("x"),
           QStringLiteral("y"),    QStringLiteral("k"),   QStringLiteral("k2")};

    TIniText edited(before);
    for (const QString& write : writes) {
        const QStringList parts = write.split(u'|');
        edited.WriteString(parts[0], parts[1], parts[2]);
        // Parsed again after every single write, so a mismatch shows at the write that caused it
        // and cannot be covered up by a later one.
        const TIniText fresh(edited.Bytes());
        for (const QString& section : sections) {
            for (const QString& key : keys)
                QCOMPARE(edited.ReadString(section, key, QStringLiteral("<none>")),
                         fresh.ReadString(section, key, QStringLiteral("<none>")));
        }
        QCOMPARE(edited.ReadString(parts[0], parts[1], QStringLiteral("<none>")), parts[2]);
        for (const QString& section : sections) {
            // Reads do not show where the object would put a new line, so one more write is tried
            // and the bytes compared. It is made on copies, so the extra key does not get into the
            // text the next write builds on.
            TIniText editedAgain = edited;
            TIniText freshAgain = fresh;
            editedAgain.WriteString(section, QStringLiteral("added"), QStringLiteral("1"));
            freshAgain.WriteString(section, QStringLiteral("added"), QStringLiteral("1"));
            QCOMPARE(editedAgain.Bytes(), freshAgain.Bytes());
        }
    }
}

void tst_IniText::fuzzCorpus_data()
{
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(FUZZ_CORPUS_DIR));
    // Sorted by name, so the rows come in the same order whatever order the file system lists them
    // in.
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    // Without this, a wrong or empty folder would give a test with no rows, and nothing would show
    // that no input was checked.
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

// The seed inputs of the fuzzer, run through the same checks it makes.
void tst_IniText::fuzzCorpus()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Returns a description of the first thing found wrong, or an empty string if the input
    // passes, so the text can serve as the failure message.
    const QString fault = FuzzIniText(file.readAll());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(tst_IniText)
#include "tst_initext.moc"
