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
        {QStringLiteral("env"),
         {QStringLiteral("-u"), QStringLiteral("-C"), QStringLiteral("--unset"), QStringLiteral("--chdir")}},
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

QString CommandWord(const QString& commandLine)
{
    TShellTokens tokens(commandLine);
    TShellToken token;
    const QStringList* prefixOptions = nullptr; // the options of the prefix being read, while its options are read
    bool skipWord = false; // the next word is a redirection's target or an option's value
    while (tokens.Next(token)) {
        if (token.Kind == TShellToken::tkSeparator) {
            // A line that only assigns or redirects before it ends runs its command after the separator.
            prefixOptions = nullptr;
            skipWord = false;
            continue;
        }
        if (token.Kind == TShellToken::tkRedirect) {
            skipWord = !token.HasTarget;
            continue;
        }
        if (skipWord) {
            skipWord = false;
            continue;
        }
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
                continue;
            }
        }
        // The shells' own words before a command: a negation and the start of a group.
        if (token.QuotedFrom < 0 && (word == u"!" || word == u"{"))
            continue;
        const QString name = word.mid(word.lastIndexOf(u'/') + 1);
        if (const auto prefix = commandPrefixes().constFind(name); prefix != commandPrefixes().constEnd()) {
            prefixOptions = &prefix.value();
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
