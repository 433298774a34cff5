// SPDX-License-Identifier: Unlicense
// Which command lines count as waiting: the command word of a line as the shells read it, and the ignored commands.
#include "core/Cause.h"
#include "core/CommandWord.h"

#include <QTest>

// Checks how a shell line is turned into a decision and a name. CommandWord finds the word that
// says what the line runs, IgnoredCommands turns a setting into a list, and CountsAsWaiting sets a
// line against such a list. WaitCause picks the name a wait is kept under, and CleanCause makes a
// name short and printable. Each _data slot fills the table that Qt Test then feeds, row by row,
// to the slot it is named after; the rows are independent of each other.
class tst_CommandWord : public QObject
{
    Q_OBJECT

private slots:
    void commandWord_data();
    void commandWord();
    void ignoredCommands_data();
    void ignoredCommands();
    void countsAsWaiting_data();
    void countsAsWaiting();
    void causeOfWait_data();
    void causeOfWait();
    void causeIsShortCleanText_data();
    void causeIsShortCleanText();
};

void tst_CommandWord::commandWord_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("word");

    QTest::newRow("plain") << "make -j4"
                           << "make";
    QTest::newRow("blanks around") << " \t make\t"
                                   << "make";
    // Only what follows the last slash is kept. The later row with a quoted "/opt/my tools/vim"
    // shows that this works on the word after its quotes are gone, blanks included.
    QTest::newRow("folder dropped") << "/usr/bin/vim notes.txt"
                                    << "vim";
    QTest::newRow("relative path") << "./build.sh --all"
                                   << "build.sh";
    QTest::newRow("nothing") << ""
                             << "";
    QTest::newRow("only blanks") << "   "
                                 << "";
    QTest::newRow("only a comment") << "# vim"
                                    << "";
    QTest::newRow("comment after") << "make # vim"
                                   << "make";

    // Assignments before the command are not the command, however their values are quoted.
    QTest::newRow("assignment") << "LANG=C vim"
                                << "vim";
    QTest::newRow("assignments") << "A=1 B_2=x CC=gcc make"
                                 << "make";
    QTest::newRow("quoted value") << "MSG='a b c' GREETING=\"x y\" vim"
                                  << "vim";
    QTest::newRow("appending") << "PATH+=:/opt/bin less log"
                               << "less";
    QTest::newRow("array element") << "a[2]=x vim"
                                   << "vim";
    // The blank right after "=" ends the assignment, so vim is the command and not the value of
    // EDITOR.
    QTest::newRow("empty value") << "EDITOR= vim"
                                 << "vim";
    // Quotes around the name stop the shell from seeing an assignment. Whether a word was quoted
    // must therefore be known when assignments are skipped, not lost along with the quotes.
    QTest::newRow("quoted name is a command") << "'A=1' vim"
                                              << "A=1";
    // A variable name cannot start with a digit, so this word is an ordinary command word although
    // it contains "=".
    QTest::newRow("not a name") << "1A=2 vim"
                                << "1A=2";
    QTest::newRow("only assignments") << "A=1 B=2"
                                      << "";

    // The prefixes that run another command, with their options and the values of those options.
    QTest::newRow("sudo") << "sudo vim /etc/hosts"
                          << "vim";
    // -u takes the next word as its value. If only the option were skipped, "ops" would come out
    // as the command.
    QTest::newRow("sudo with user") << "sudo -u ops vim"
                                    << "vim";
    // Two kinds of option in one line: --user takes "ops" with it, -E takes nothing. Skipping a
    // word after -E as well would lose htop.
    QTest::newRow("sudo long user") << "sudo --user ops -E htop"
                                    << "htop";
    // With the value attached by "=", the next word is already the command and must not be skipped
    // as a value.
    QTest::newRow("sudo user attached") << "sudo --user=ops htop"
                                        << "htop";
    QTest::newRow("sudo and assignment") << "sudo LANG=C less /var/log/syslog"
                                         << "less";
    QTest::newRow("sudo end of options") << "sudo -- vim"
                                         << "vim";
    QTest::newRow("doas") << "doas -u root top"
                          << "top";
    QTest::newRow("time") << "time make"
                          << "make";
    QTest::newRow("time with format") << "time -f %e make"
                                      << "make";
    QTest::newRow("nice") << "nice -n 10 make"
                          << "make";
    // Here the number is the option itself, so the next word is make. In the row above, -n needs
    // "10" skipped as its value.
    QTest::newRow("nice old form") << "nice -10 make"
                                   << "make";
    QTest::newRow("nohup") << "nohup ./long-job"
                           << "long-job";
    QTest::newRow("env with assignments") << "env -i HOME=/tmp FOO=1 vim"
                                          << "vim";
    QTest::newRow("env unset") << "env -u DISPLAY ssh host"
                               << "ssh";
    QTest::newRow("command") << "command -p less file"
                             << "less";
    QTest::newRow("exec with name") << "exec -a name vim"
                                    << "vim";
    // After each prefix the search starts over with that prefix's own rules: sudo, nice with -n 5,
    // nohup, env with X=1, time, and then make.
    QTest::newRow("chained prefixes") << "sudo nice -n 5 nohup env X=1 time make"
                                      << "make";
    QTest::newRow("prefix with folder") << "/usr/bin/sudo vim"
                                        << "vim";
    QTest::newRow("prefix alone") << "sudo"
                                  << "";
    QTest::newRow("prefix options alone") << "sudo -u ops"
                                          << "";
    // Options are skipped only behind a prefix. Once make is found the search is over, so -C and
    // "sub" play no part.
    QTest::newRow("an option of the command is its own") << "make -C sub"
                                                         << "make";

    // Quoting and escapes are removed as the shell removes them.
    QTest::newRow("backslash") << "\\vim file"
                               << "vim";
    QTest::newRow("single quotes") << "'vim' file"
                                   << "vim";
    QTest::newRow("double quotes") << "\"/opt/my tools/vim\" file"
                                   << "vim";
    QTest::newRow("quoted space") << "my\\ tool x"
                                  << "my tool";
    QTest::newRow("escape in double quotes") << "\"a\\\"b\" x"
                                             << "a\"b";
    // A quote that is never closed runs to the end of the line, and what was gathered up to there
    // is the word.
    QTest::newRow("unclosed quote") << "'vim"
                                    << "vim";
    // A backslash before a line break removes both. The break must not end the command here, as it
    // would without the backslash, nor become part of a word.
    QTest::newRow("continued line") << "sudo \\\n vim"
                                    << "vim";

    // Redirections may come before the command, their targets are no command.
    QTest::newRow("redirection first") << "> out.log make"
                                       << "make";
    QTest::newRow("redirection glued") << ">out.log make"
                                       << "make";
    // Digits directly before ">" are a descriptor number and belong to the redirection. In "7z" no
    // redirection follows the digit, so there it stays part of the word.
    QTest::newRow("descriptor redirection") << "2>/dev/null make"
                                            << "make";
    // The "&" belongs to the redirection. Taken as the background sign, it would end the command
    // and leave "1" as the next word.
    QTest::newRow("duplicated descriptor") << "2>&1 make"
                                           << "make";
    QTest::newRow("both outputs") << "&> log make"
                                  << "make";
    QTest::newRow("input") << "< data sort"
                           << "sort";
    // The operator ends the word even without a blank before it.
    QTest::newRow("redirection after") << "make>log"
                                       << "make";
    QTest::newRow("digits are a word") << "7z x archive"
                                       << "7z";

    // The first command of the line is the line's.
    QTest::newRow("pipeline") << "make 2>&1 | tee log"
                              << "make";
    QTest::newRow("list") << "cd src && make"
                          << "cd";
    QTest::newRow("sequence") << "vim a; make"
                              << "vim";
    QTest::newRow("glued separator") << "vim;make"
                                     << "vim";
    QTest::newRow("subshell") << "(cd src; make)"
                              << "cd";
    QTest::newRow("group") << "{ make; }"
                           << "make";
    QTest::newRow("negation") << "! grep -q x f"
                              << "grep";
    // A command made only of assignments has no word, so the search goes on behind the ";".
    // Contrast "cd src && make", where cd has already settled it.
    QTest::newRow("assignment then command") << "A=1; vim"
                                             << "vim";
    QTest::newRow("background") << "sleep 100 & vim"
                                << "sleep";

    // The shell's reserved words are skipped where the grammar places them, with what comes before the first command
    // of a loop, a case or a test.
    QTest::newRow("for loop") << "for f in *; do vim $f; done"
                              << "vim";
    // A line break closes the word list of a loop just as ";" does, so the "do" after it is the
    // reserved word.
    QTest::newRow("for loop over lines") << "for f in a b c\ndo make $f\ndone"
                                         << "make";
    // Inside the list "do" is an ordinary word and is reserved only after the ";". Stopping at the
    // first one would give "re" in place of less.
    QTest::newRow("for loop with a word do") << "for w in do re; do less $w; done"
                                             << "less";
    // The double parentheses are skipped as one piece. Read as shell words, the "<" inside would
    // be a redirection and each ";" the end of a command.
    QTest::newRow("arithmetic for loop") << "for ((i = 0; i < 3; i++)); do make; done"
                                         << "make";
    QTest::newRow("select") << "select f in *; do vim \"$f\"; break; done"
                            << "vim";
    QTest::newRow("if") << "if make; then ./run; fi"
                        << "make";
    // A [[ ]] test runs no command of its own, so the search passes over it to vim. In the row
    // above, the condition is a real command and make is taken.
    QTest::newRow("if with a test") << "if [[ -f x ]]; then vim x; fi"
                                    << "vim";
    QTest::newRow("while") << "while sleep 5; do date; done"
                           << "sleep";
    QTest::newRow("until") << "until ping -c1 host; do :; done"
                           << "ping";
    QTest::newRow("a test, then a command") << "[[ $x == a* ]] && less log"
                                            << "less";
    // Between the double brackets "<" compares and does not redirect, so it must not swallow the
    // word behind it as a file.
    QTest::newRow("a test with a comparison") << "[[ a < b ]] || make"
                                              << "make";
    // The "|" and ")" belong to the pattern: neither is a pipe or the end of a subshell, and "b"
    // is no command.
    QTest::newRow("case") << "case $1 in a|b) vim x;; esac"
                          << "vim";
    // A branch may open with "(" and may hold nothing. The ";;" then leads to the next pattern,
    // not to a command, so "b" is skipped before less is found.
    QTest::newRow("case with an empty branch") << "case $1 in (a) ;; b) less x;; esac"
                                               << "less";
    QTest::newRow("case with no branch") << "case $1 in esac; make"
                                         << "make";
    QTest::newRow("function") << "function f { make; }"
                              << "make";
    QTest::newRow("function with parentheses") << "function f() { make; }"
                                               << "make";
    QTest::newRow("coproc") << "coproc tail -f log"
                            << "tail";
    // The word after coproc is a name only if a group or the like follows it. In the row above,
    // tail is followed by its own arguments and is the command itself.
    QTest::newRow("coproc with a name") << "coproc watcher { tail -f log; }"
                                        << "tail";
    // Reserved words still hold after time, unlike after sudo, where a later row expects a plain
    // "if" as the command word.
    QTest::newRow("time before a loop") << "time for f in a; do make; done"
                                        << "make";
    QTest::newRow("a group in a condition") << "! { vim x; }"
                                            << "vim";
    // Where a command word stands, or quoted, they are words.
    QTest::newRow("quoted reserved word") << "'if' x"
                                          << "if";
    QTest::newRow("after a prefix") << "sudo if x"
                                    << "if";
    // After an assignment the shell no longer looks for reserved words, so "done" is a command's
    // name here.
    QTest::newRow("after an assignment") << "A=1 done x"
                                         << "done";
    QTest::newRow("an argument") << "echo for do done"
                                 << "echo";

    // env -S splits its value into words before the command; the value is skipped as the other options' are.
    QTest::newRow("env -S") << "env -S \"A=1 B=2\" make"
                            << "make";
    QTest::newRow("env --split-string") << "env --split-string 'A B' vim x"
                                        << "vim";
    // Option and quoted value form one word, blank and all. Nothing more is skipped as its value,
    // and make is next.
    QTest::newRow("env -S attached") << "env -S'A=1 B=2' make"
                                     << "make";
}

void tst_CommandWord::commandWord()
{
    QFETCH(QString, line);
    QFETCH(QString, word);
    QCOMPARE(CommandWord(line), word);
}

void tst_CommandWord::ignoredCommands_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("ignored");

    QTest::newRow("not set") << false << QString() << DefaultIgnoredCommands();
    QTest::newRow("set and empty") << true << QString() << QStringList();
    // A setting that is there but names nothing gives an empty list and not the default one. This
    // is how a user has no command ignored.
    QTest::newRow("blanks only") << true << " \t " << QStringList();
    QTest::newRow("spaces") << true << "vim  less" << QStringList {"vim", "less"};
    QTest::newRow("commas and colons") << true << "vim,less:man" << QStringList {"vim", "less", "man"};
    // Line breaks separate too, and blanks at either end do not produce empty entries.
    QTest::newRow("fish list exported") << true << " vim less\n" << QStringList {"vim", "less"};
}

void tst_CommandWord::ignoredCommands()
{
    QFETCH(bool, set);
    QFETCH(QString, setting);
    QFETCH(QStringList, ignored);
    // The optional keeps "not set" apart from a value without names; when set is false the setting
    // column is not used.
    QCOMPARE(IgnoredCommands(set ? std::optional<QString>(setting) : std::nullopt), ignored);
}

void tst_CommandWord::countsAsWaiting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<bool>("counts");

    // The default list comes from the program and is not copied here. These rows rely on it
    // holding vim, nano, less, man, ssh, tmux, watch and tail, and on its lacking make and git.
    const QStringList defaults = DefaultIgnoredCommands();
    QTest::newRow("build") << "make -j4" << defaults << true;
    QTest::newRow("editor") << "vim notes.txt" << defaults << false;
    QTest::newRow("editor behind sudo") << "sudo -u root nano /etc/fstab" << defaults << false;
    // Only the first command is judged: git is not ignored, so the line counts although it ends in
    // a pager.
    QTest::newRow("pager in a pipeline counts the first") << "git log | less" << defaults << true;
    QTest::newRow("pager first") << "less +F /var/log/syslog" << defaults << false;
    QTest::newRow("manual") << "man bash" << defaults << false;
    QTest::newRow("remote shell") << "TERM=xterm ssh build-host" << defaults << false;
    QTest::newRow("multiplexer") << "tmux attach" << defaults << false;
    QTest::newRow("monitor") << "watch -n1 df" << defaults << false;
    QTest::newRow("follower") << "tail -f log" << defaults << false;
    // A pager another program starts is that program's: the line counts.
    QTest::newRow("pager started by git") << "git log" << defaults << true;
    QTest::newRow("editor in a loop") << "for f in *.txt; do vim \"$f\"; done" << defaults << false;
    QTest::newRow("editor behind env -S") << "env -S 'LANG=C TERM=xterm' vim x" << defaults << false;
    // The whole word has to match; "vimtutor" merely starts with an ignored name.
    QTest::newRow("a word containing an ignored one") << "vimtutor" << defaults << true;
    QTest::newRow("an argument named like one") << "make vim" << defaults << true;
    QTest::newRow("empty line") << "" << defaults << true;
    // A user's list replaces the default and is not added to it, so with only make in it vim
    // counts as waiting.
    QTest::newRow("own list replaces the default") << "vim x" << QStringList {"make"} << true;
    QTest::newRow("own list") << "make -j4" << QStringList {"make"} << false;
    QTest::newRow("nothing ignored") << "vim x" << QStringList() << true;
    QTest::newRow("case matters") << "VIM x" << defaults << true;
}

void tst_CommandWord::countsAsWaiting()
{
    QFETCH(QString, line);
    QFETCH(QStringList, ignored);
    QFETCH(bool, counts);
    QCOMPARE(CountsAsWaiting(line, ignored), counts);
}

void tst_CommandWord::causeOfWait_data()
{
    // What "quobble wait" and the shell hooks keep a wait under: the label, else QUOBBLE_CAUSE, else the command
    // word, never an argument (a command line may hold a password).
    QTest::addColumn<QString>("label");
    // The column holds plain strings, so an unset variable needs a text to stand for it;
    // causeOfWait() turns that text back into an empty optional.
    QTest::addColumn<QString>("setting"); // "(unset)" when QUOBBLE_CAUSE is not set
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("cause");

    const QString unset = QStringLiteral("(unset)");
    QTest::newRow("command word") << "" << unset << QStringList {"make", "-j4", "all"} << "make";
    QTest::newRow("folder dropped") << "" << unset << QStringList {"./build.sh", "--all"} << "build.sh";
    QTest::newRow("password argument not kept")
        << "" << unset << QStringList {"mysql", "--password=hunter2", "db"} << "mysql";
    // The words are joined by ShellLine and then read like a typed line, so prefixes and their
    // option values are skipped: sudo with -u ops, then nice, leaving apt.
    QTest::newRow("prefixes skipped") << "" << unset << QStringList {"sudo", "-u", "ops", "nice", "apt", "upgrade"}
                                      << "apt";
    QTest::newRow("env assignment skipped") << "" << unset << QStringList {"env", "LANG=C", "cargo", "test"} << "cargo";
    // ShellLine has to quote the blanks. Left bare, the first word would end at "/opt/my" and the
    // cause would be "my".
    QTest::newRow("a word with a blank is one word")
        << "" << unset << QStringList {"/opt/my tools/run it", "x"} << "run it";
    // The apostrophe has to be escaped on the way. Left as it is, it would open a quote running to
    // the end of the line and give "its x".
    QTest::newRow("a quote in the command") << "" << unset << QStringList {"it's", "x"} << "it's";
    QTest::newRow("label wins") << "nightly build"
                                << "vim" << QStringList {"make"} << "nightly build";
    QTest::newRow("setting over the command word") << ""
                                                   << "emacs compile" << QStringList {"make"} << "emacs compile";
    // A setting of blanks counts as none, so the choice falls through to the command word.
    QTest::newRow("blank setting ignored") << ""
                                           << "  " << QStringList {"make"} << "make";
    // An assignment runs nothing, hence "unnamed". It must still look like one after ShellLine:
    // quoted as a whole, it would be read as a command called "A=1".
    QTest::newRow("nothing run") << "" << unset << QStringList {"A=1"} << "unnamed";
}

void tst_CommandWord::causeOfWait()
{
    QFETCH(QString, label);
    QFETCH(QString, setting);
    QFETCH(QStringList, words);
    QFETCH(QString, cause);
    const std::optional<QString> causeSetting = setting == u"(unset)" ? std::nullopt : std::optional<QString>(setting);
    QCOMPARE(WaitCause(label, causeSetting, ShellLine(words)), cause);
}

void tst_CommandWord::causeIsShortCleanText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cause");

    QTest::newRow("plain") << "cargo test"
                           << "cargo test";
    // The escape character, the line break and U+2028 each turn into a blank. What followed the
    // escape, "[2J", stays as plain text.
    QTest::newRow("control characters and line breaks") << QString("a\x1b[2Jb\nc\u2028d") << "a [2Jb c d";
    QTest::newRow("blanks squeezed") << "  a \t  b  "
                                     << "a b";
    QTest::newRow("formula start dropped") << "=HYPERLINK(\"x\")"
                                           << "HYPERLINK(\"x\")";
    // The whole run of "-", "+", "@" and "=" goes, with the blank before it. Dropping one
    // character only would leave another that a spreadsheet may read as the start of a formula.
    QTest::newRow("every formula start dropped") << " -+@=cmd"
                                                 << "cmd";
    QTest::newRow("empty") << ""
                           << "unnamed";
    // Control characters become blanks, the blanks are trimmed away, and the fallback name is used
    // when nothing remains.
    QTest::newRow("only controls") << "\x01\x02"
                                   << "unnamed";
    // The limit counts UTF-16 units. In the next row 63 letters and a character of two units make
    // 65; a plain cut at 64 would split the pair, so only the 63 letters are kept.
    QTest::newRow("cut at 64") << QString(100, u'x') << QString(64, u'x');
    // A character outside the basic plane is kept whole or not at all.
    QTest::newRow("pair at the cut") << QString(63, u'x') + QString::fromUcs4(U"\U0001F600") << QString(63, u'x');
    // The first 64 characters are 63 letters and a blank. That blank goes as well, so trimming at
    // the end has to come after the cut.
    QTest::newRow("blanks at the cut dropped") << QString(63, u'x') + QStringLiteral(" yz") << QString(63, u'x');
}

void tst_CommandWord::causeIsShortCleanText()
{
    QFETCH(QString, name);
    QFETCH(QString, cause);
    QCOMPARE(CleanCause(name), cause);
}

QTEST_GUILESS_MAIN(tst_CommandWord)
#include "tst_commandword.moc"
