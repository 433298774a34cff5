// SPDX-License-Identifier: Unlicense
// ShellOpen: the address read as a URL (or a local path) and handed to QDesktopServices.
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A scheme of two or more characters; a single letter before the colon would be a Windows drive.
bool startsWithScheme(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(address).hasMatch();
}

} // namespace

int ShellOpen(const QString& address)
{
    if (address.trimmed().isEmpty())
        return ShellOpenNotFound;
    // Tolerant parsing keeps the address as written ("?subject=About Quobble" stays the query, the space becomes
    // %20). Only a text without a scheme is a path, taken relative to the working directory.
    const QUrl url = startsWithScheme(address)
        ? QUrl(address, QUrl::TolerantMode)
        : QUrl::fromUserInput(address, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (!url.isValid())
        return ShellOpenNotFound;
    return QDesktopServices::openUrl(url) ? ShellOpenSucceeded : ShellOpenNoAssociation;
}

QString ShellOpenFailure(const QString& address, int result)
{
    const QString why = result == ShellOpenNotFound
        ? QStringLiteral("it is not an address the desktop can open")
        : QStringLiteral("the desktop has no program for it (links and folders are opened with xdg-open, from the "
                         "package xdg-utils)");
    return QStringLiteral("Unable to open %1: %2").arg(address, why);
}
