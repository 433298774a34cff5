// SPDX-License-Identifier: Unlicense
// A program run where a folder is a file system mounted read-only, with no privileges: in a user and mount namespace
// of its own.
#pragma once

#include <QProcess>
#include <QStringList>

// The arguments to unshare that run program with a new file system mounted read-only on mountPoint, holding a copy of
// what the folder staged holds. unshare and the shell between make way for the program, which keeps their process.
inline QStringList ReadOnlyMountCommand(const QString& mountPoint, const QString& staged, const QStringList& program)
{
    return QStringList {QStringLiteral("--user"),
                        QStringLiteral("--map-root-user"),
                        QStringLiteral("--mount"),
                        QStringLiteral("sh"),
                        QStringLiteral("-c"),
                        QStringLiteral("mount -t tmpfs quobble \"$1\" && cp -R \"$2\"/. \"$1\""
                                       " && mount -o remount,ro \"$1\" && shift 2 && exec \"$@\""),
                        QStringLiteral("sh"),
                        mountPoint,
                        staged}
    + program;
}

// Whether this system lets a program without privileges mount in a namespace of its own.
inline bool ReadOnlyMountPossible()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                 QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}
