// SPDX-License-Identifier: Unlicense
// Causes: names cleaned to be kept, and the cause of a command line or of a "quobble wait".
#include "core/Cause.h"

#include "core/CommandWord.h"
#include "core/LabelText.h"

#include <algorithm>

QString CleanCause(const QString& name)
{
    // Cleaned at full length first, so blanks dropped below leave room for what follows them.
    QString clean = CleanLabel(name, qMax<qsizetype>(name.size(), 1)).simplified();
    qsizetype formula = 0;
    while (formula < clean.size()
           && (clean[formula] == u'=' || clean[formula] == u'+' || clean[formula] == u'-' || clean[formula] == u'@'
               || clean[formula].isSpace()))
        ++formula;
    clean.remove(0, formula);
    if (clean.size() > MaxCauseLength)
        clean = CleanLabel(clean, MaxCauseLength).trimmed();
    return clean.isEmpty() ? UnnamedCause : clean;
}

QString CauseOfCommand(const QString& commandLine)
{
    return CleanCause(CommandWord(commandLine));
}

QString ShellLine(const QStringList& words)
{
    QStringList quoted;
    for (const QString& word : words) {
        const bool plain = !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
            return c.isLetterOrNumber() || QStringView(u"_./=+:,@%-").contains(c);
        });
        quoted << (plain ? word : u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'');
    }
    return quoted.join(u' ');
}

QString WaitCause(const QString& label, const std::optional<QString>& causeSetting, const QString& commandLine)
{
    if (!label.isEmpty())
        return CleanCause(label);
    if (causeSetting && !causeSetting->trimmed().isEmpty())
        return CleanCause(*causeSetting);
    return CauseOfCommand(commandLine);
}
