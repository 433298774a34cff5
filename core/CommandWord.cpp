// SPDX-License-Identifier: Unlicense
// The command word of a shell command line: words read as the shells split and unquote them, as far as the first
// command word needs.
#include "core/CommandWord.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// A piece of the line as the shell reads it.
struct TShellToken
{
    enum TKind {
        tkWord,
        tkRedirect, // an operator such as ">", "2>>" or "<&", with its target when it is written in the same word
        tkSeparator, // ";", "&", "|", "&&", "||", "(", ")" or a new line: another command starts
    };

    TKind Kind = tkWord;
    QString Text; // unquoted
    qsizetype QuotedFrom = -1; // where the first quoted character of Text is, or -1 when none is
    bool HasTarget = false; // a redirection whose target follows it in the same word
};

bool isOperatorChar(QChar c)
{
    return c == u';' || c == u'&' || c == u'|' || c == u'(' || c == u')' || c == u'<' || c == u'>' || c == u'\n';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

bool isDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// Splits the line into words, redirections and separators, removing quotes and backslashes as the shells do (the
// quoted text is taken as written: expansions are not run, and cannot be).
class TShellTokens
{
public:
    explicit TShellTokens(const QString& line) : FLine(line) { }

    // False at the end of the line or at a comment.
    bool Next(TShellToken& token)
    {
        skipBlanks();
        if (FAt >= FLine.size() || FLine[FAt] == u'#')
            return false;
        token = TShellToken {};
        const QChar c = FLine[FAt];
        if (c == u'<' || c == u'>' || (c == u'&' && peek(1) == u'>')) {
            readRedirection(token);
            return true;
        }
        if (isOperatorChar(c)) {
            token.Kind = TShellToken::tkSeparator;
            token.Text = c;
            ++FAt;
            while (FAt < FLine.size() && (FLine[FAt] == u'&' || FLine[FAt] == u'|') && FLine[FAt] == c)
                ++FAt;
            return true;
        }
        readWord(token);
        // "2>file": digits right before a redirection are the descriptor it redirects.
        if (token.QuotedFrom < 0 && isDigits(token.Text) && FAt < FLine.size()
            && (FLine[FAt] == u'<' || FLine[FAt] == u'>')) {
            readRedirection(token);
        }
        return true;
    }

private:
    QChar peek(qsizetype ahead) const { return FAt + ahead < FLine.size() ? FLine[FAt + ahead] : QChar(); }

    void skipBlanks()
    {
        while (FAt < FLine.size()) {
            if (isBlank(FLine[FAt])) {
                ++FAt;
            } else if (FLine[FAt] == u'\\' && peek(1) == u'\n') {
                FAt += 2; // a continued line
            } else {
                break;
            }
        }
    }

    // The operator ("<", ">>", "<&", ">|", "&>", "<<<"...) and, when it is written without a blank, its target.
    void readRedirection(TShellToken& token)
    {
        token.Kind = TShellToken::tkRedirect;
        while (FAt < FLine.size()
               && (FLine[FAt] == u'<' || FLine[FAt] == u'>' || FLine[FAt] == u'&' || FLine[FAt] == u'|'))
            token.Text += FLine[FAt++];
        if (FAt < FLine.size() && !isBlank(FLine[FAt]) && !isOperatorChar(FLine[FAt])) {
            TShellToken target;
            readWord(target);
            token.HasTarget = true;
        }
    }

    void readWord(TShellToken& token)
    {
        auto quoted = [&token] {
            if (token.QuotedFrom < 0)
                token.QuotedFrom = token.Text.size();
        };
        while (FAt < FLine.size()) {
            const QChar c = FLine[FAt];
            if (isBlank(c) || isOperatorChar(c))
                return;
            ++FAt;
            if (c == u'\\') {
                if (FAt < FLine.size() && FLine[FAt] == u'\n') {
                    ++FAt;
                    continue;
                }
                quoted();
                if (FAt < FLine.size())
                    token.Text += FLine[FAt++];
            } else if (c == u'\'') {
                quoted();
                while (FAt < FLine.size() && FLine[FAt] != u'\'')
                    token.Text += FLine[FAt++];
                ++FAt;
            } else if (c == u'"') {
                quoted();
                while (FAt < FLine.size() && FLine[FAt] != u'"') {
                    // Inside double quotes a backslash only quotes the characters that are special there.
                    if (FLine[FAt] == u'\\' && QStringView(u"\"\\$`").contains(peek(1)))
                        ++FAt;
                    if (FAt < FLine.size())
                        token.Text += FLine[FAt++];
                }
                ++FAt;
            } else {
                token.Text += c;
            }
        }
    }

    const QString& FLine;
    qsizetype FAt = 0;
};

// The prefixes that run the command after them, with their options that take the next word as their value.
const QHash<QString, QStringList>& commandPrefixes()
{
    static const QHash<QString, QStringList> prefixes {
        {QStringLiteral("sudo"),
         {QStringLiteral("-u"),           QStringLiteral("-g"),           QStringLiteral("-C"),
          QStringLiteral("-D"),           QStringLiteral("-h"),           QStringLiteral("-p"),
          QStringLiteral("-r"),           QStringLiteral("-t"),           QStringLiteral("-T"),
          QStringLiteral("-U"),           QStringLiteral("-R"),           QStringLiteral("--user"),
          QStringLiteral("--group"),      QStringLiteral("--chdir"),      QStringLiteral("--host"),
          QStringLiteral("--prompt"),     QStringLiteral("--role"),       QStringLiteral("--type"),
          QStringLiteral("--other-user"), QStringLiteral("--close-from"), QStringLiteral("--command-timeout"),
          QStringLiteral("--chroot")}},
        {QStringLiteral("doas"), {QStringLiteral("-u"), QStringLiteral("-C")}},
        {QStringLiteral("time"),
         {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("--format"), QStringLiteral("--output")}},
        {QStringLiteral("nice"), {QStringLiteral("-n"), QStringLiteral("--adjustment")}},
        {QStringLiteral("nohup"), {}},
        // -S splits its value into the command's first words, which may be assignments or a command: its value
        // is skipped as a whole, as the other values are.
        {QStringLiteral("env"),
         {QStringLiteral("-u"), QStringLiteral("-C"), QStringLiteral("-S"), QStringLiteral("--unset"),
          QStringLiteral("--chdir"), QStringLiteral("--split-string")}},
        {QStringLiteral("command"), {}},
        {QStringLiteral("exec"), {QStringLiteral("-a")}},
    };
    return prefixes;
}

// NAME=value and NAME+=value (NAME[i]=value too), with the name unquoted.
bool isAssignment(const TShellToken& word)
{
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\[[^]]*\\])?\\+?="));
    const QRegularExpressionMatch match = assignment.match(word.Text);
    return match.hasMatch() && (word.QuotedFrom < 0 || word.QuotedFrom >= match.capturedLength());
}

} // namespace

namespace {

// The shell's reserved words, where a command could start, and how each places the command that follows it.
enum class TReserved {
    rwNone,
    rwBeforeCommand, // if, then, else, elif, do, while, until, !, {: a command follows
    rwClosing, // fi, done, esac, }: the end of a compound command
    rwLoop, // for, select: their name and list of words come before "do"
    rwCase, // case: its word and patterns come before the commands of a branch
    rwConditional, // [[: an expression, no command, up to ]]
    rwFunction, // function: the function's name follows
    rwCoproc, // coproc: a command, or a name and a compound command
};

TReserved reservedWord(const TShellToken& token)
{
    static const QHash<QString, TReserved> words {
        {QStringLiteral("if"), TReserved::rwBeforeCommand},
        {QStringLiteral("then"), TReserved::rwBeforeCommand},
        {QStringLiteral("else"), TReserved::rwBeforeCommand},
        {QStringLiteral("elif"), TReserved::rwBeforeCommand},
        {QStringLiteral("do"), TReserved::rwBeforeCommand},
        {QStringLiteral("while"), TReserved::rwBeforeCommand},
        {QStringLiteral("until"), TReserved::rwBeforeCommand},
        {QStringLiteral("!"), TReserved::rwBeforeCommand},
        {QStringLiteral("{"), TReserved::rwBeforeCommand},
        {QStringLiteral("fi"), TReserved::rwClosing},
        {QStringLiteral("done"), TReserved::rwClosing},
        {QStringLiteral("esac"), TReserved::rwClosing},
        {QStringLiteral("}"), TReserved::rwClosing},
        {QStringLiteral("]]"), TReserved::rwClosing},
        {QStringLiteral("for"), TReserved::rwLoop},
        {QStringLiteral("select"), TReserved::rwLoop},
        {QStringLiteral("case"), TReserved::rwCase},
        {QStringLiteral("[["), TReserved::rwConditional},
        {QStringLiteral("function"), TReserved::rwFunction},
        {QStringLiteral("coproc"), TReserved::rwCoproc},
    };
    // A quoted word is never reserved.
    if (token.Kind != TShellToken::tkWord || token.QuotedFrom >= 0)
        return TReserved::rwNone;
    return words.value(token.Text, TReserved::rwNone);
}

bool isSeparator(const QList<TShellToken>& tokens, qsizetype at, QStringView text = {})
{
    return at >= 0 && at < tokens.size() && tokens[at].Kind == TShellToken::tkSeparator
        && (text.isEmpty() || tokens[at].Text == text);
}

// Where the unquoted word comes at or after from, or -1. With afterSeparator, only one that a separator precedes, as
// the "do" of a loop (a "do" in its list of words is a word).
qsizetype findWord(const QList<TShellToken>& tokens, qsizetype from, QStringView word, bool afterSeparator = false)
{
    for (qsizetype at = from; at < tokens.size(); ++at) {
        if (tokens[at].Kind == TShellToken::tkWord && tokens[at].QuotedFrom < 0 && tokens[at].Text == word
            && (!afterSeparator || isSeparator(tokens, at - 1)))
            return at;
    }
    return -1;
}

// The end of a case's pattern ("a|b)"), at or after from; the "esac" when it comes first; -1 for neither.
qsizetype patternEnd(const QList<TShellToken>& tokens, qsizetype from)
{
    for (qsizetype at = from; at < tokens.size(); ++at) {
        if (isSeparator(tokens, at, u")") || reservedWord(tokens[at]) == TReserved::rwClosing)
            return at;
    }
    return -1;
}

} // namespace

QString CommandWord(const QString& commandLine)
{
    QList<TShellToken> tokens;
    TShellTokens reader(commandLine);
    for (TShellToken token; reader.Next(token);)
        tokens.append(token);

    const QStringList* prefixOptions = nullptr; // the options of the prefix being read, while its options are read
    bool skipWord = false; // the next word is a redirection's target or an option's value
    bool commandStart = true; // where the shell reads its reserved words: no word of this command is read yet
    bool caseBranch = false; // in the commands of a case's branch, which ";;" ends
    bool afterTime = false; // the prefix read is "time", after which reserved words are the shell's still
    for (qsizetype at = 0; at < tokens.size(); ++at) {
        const TShellToken& token = tokens[at];
        if (token.Kind == TShellToken::tkSeparator) {
            // ";;" (or ";&") ends a case's branch: the next pattern follows, no command.
            if (caseBranch && token.Text == u";"
                && (isSeparator(tokens, at + 1, u";") || isSeparator(tokens, at + 1, u"&"))) {
                at = patternEnd(tokens, at + 2);
                if (at < 0)
                    return QString();
                caseBranch = isSeparator(tokens, at);
            }
            // A line that only assigns or redirects before it ends runs its command after the separator.
            prefixOptions = nullptr;
            skipWord = false;
            commandStart = true;
            afterTime = false;
            continue;
        }
        if (token.Kind == TShellToken::tkRedirect) {
            skipWord = !token.HasTarget;
            commandStart = false;
            continue;
        }
        if (skipWord) {
            skipWord = false;
            continue;
        }
        if (commandStart) {
            switch (reservedWord(token)) {
                case TReserved::rwBeforeCommand:
                case TReserved::rwClosing:
                    continue;
                case TReserved::rwLoop:
                    // "for NAME in WORDS; do" and "for ((...)); do": nothing before the "do" runs.
                    at = findWord(tokens, at + 1, u"do", true);
                    if (at < 0)
                        return QString();
                    continue;
                case TReserved::rwConditional:
                    at = findWord(tokens, at + 1, u"]]");
                    if (at < 0)
                        return QString();
                    commandStart = false;
                    continue;
                case TReserved::rwCase:
                    // "case WORD in PATTERN)": the branch's commands follow the pattern.
                    at = findWord(tokens, at + 1, u"in");
                    at = at < 0 ? -1 : patternEnd(tokens, at + 1);
                    if (at < 0)
                        return QString();
                    caseBranch = isSeparator(tokens, at);
                    continue;
                case TReserved::rwFunction:
                    ++at; // the name
                    continue;
                case TReserved::rwCoproc:
                    // "coproc NAME { ...; }": a name is a word before a compound command.
                    if (at + 2 < tokens.size() && tokens[at + 1].Kind == TShellToken::tkWord
                        && (isSeparator(tokens, at + 2, u"(") || reservedWord(tokens[at + 2]) != TReserved::rwNone))
                        ++at;
                    continue;
                case TReserved::rwNone:
                    break;
            }
        }
        commandStart = false;
        if (isAssignment(token))
            continue;
        const QString& word = token.Text;
        if (prefixOptions) {
            if (word == u"--") {
                prefixOptions = nullptr;
                continue;
            }
            if (word.startsWith(u'-')) {
                skipWord = prefixOptions->contains(word);
                commandStart = afterTime;
                continue;
            }
        }
        const QString name = word.mid(word.lastIndexOf(u'/') + 1);
        if (const auto prefix = commandPrefixes().constFind(name); prefix != commandPrefixes().constEnd()) {
            prefixOptions = &prefix.value();
            // The shell's own "time" is a reserved word before any command, a compound one too.
            afterTime = name == u"time";
            commandStart = afterTime;
            continue;
        }
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

const QStringList& DefaultIgnoredCommands()
{
    static const QStringList commands {
        // editors
        QStringLiteral("vi"), QStringLiteral("vim"), QStringLiteral("nvim"), QStringLiteral("view"),
        QStringLiteral("vimdiff"), QStringLiteral("nano"), QStringLiteral("pico"), QStringLiteral("emacs"),
        QStringLiteral("emacsclient"), QStringLiteral("micro"), QStringLiteral("joe"), QStringLiteral("jed"),
        QStringLiteral("mcedit"), QStringLiteral("ne"), QStringLiteral("kak"), QStringLiteral("hx"),
        QStringLiteral("helix"), QStringLiteral("ed"), QStringLiteral("sudoedit"),
        // pagers and manuals
        QStringLiteral("less"), QStringLiteral("more"), QStringLiteral("most"), QStringLiteral("pg"),
        QStringLiteral("man"), QStringLiteral("info"),
        // remote shells and terminal multiplexers
        QStringLiteral("ssh"), QStringLiteral("mosh"), QStringLiteral("tmux"), QStringLiteral("screen"),
        // monitors and followers
        QStringLiteral("top"), QStringLiteral("htop"), QStringLiteral("btop"), QStringLiteral("watch"),
        QStringLiteral("tail")};
    return commands;
}

QStringList IgnoredCommands(const std::optional<QString>& setting)
{
    if (!setting)
        return DefaultIgnoredCommands();
    static const QRegularExpression separators(QStringLiteral("[\\s,:]+"));
    return setting->split(separators, Qt::SkipEmptyParts);
}

bool CountsAsWaiting(const QString& commandLine, const QStringList& ignored)
{
    const QString word = CommandWord(commandLine);
    return word.isEmpty() || !ignored.contains(word);
}
