// SPDX-License-Identifier: Unlicense
// The shell hooks, compiled in from resources/shell/, with the program's own path put in.
#include "app/ShellInit.h"

#include <QFile>

QString ShellQuoted(const QString& shell, QString text)
{
    // In single quotes bash and zsh take every character as it is, the quote itself excepted; fish also takes a
    // backslash before a quote or a backslash as escaping it.
    if (shell == u"fish") {
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'\'', QStringLiteral("\\'"));
    } else {
        text.replace(u'\'', QStringLiteral("'\\''"));
    }
    return u'\'' + text + u'\'';
}

QByteArray ShellHooks(const QString& shell, const QString& programPath)
{
    QFile hooks(QStringLiteral(":/shell/quobble.") + shell);
    if (!hooks.open(QIODevice::ReadOnly))
        return QByteArray();
    return hooks.readAll().replace("@QUOBBLE@", ShellQuoted(shell, programPath).toLocal8Bit());
}
