// SPDX-License-Identifier: Unlicense
// TFakeOpener: a program named xdg-open standing in for the real one while it lives, so that a test sees what the
// program runs and decides how it answers, and no browser or mail program starts.
#pragma once

#include "platform/ShellOpen.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

// A shell script named xdg-open in a folder of its own, made the opener for as long as the object lives. It notes its
// arguments and its process id, then runs the test's lines: "echo ... >&2; exit 3", "exec sleep 60". What is still
// running of it goes with the object.
class TFakeOpener
{
public:
    explicit TFakeOpener(const QByteArray& lines)
    {
        QFile script(Path());
        if (!script.open(QIODevice::WriteOnly)
            || script.write("#!/bin/sh\n"
                            "printf '%s\\0' \"$@\" >\""
                            + QFile::encodeName(FFolder.filePath(QStringLiteral("arguments")))
                            + "\"\n"
                              "echo $$ >\""
                            + QFile::encodeName(FFolder.filePath(QStringLiteral("pid"))) + "\"\n" + lines + "\n")
                < 0)
            qFatal("cannot write the fake opener");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        UseOpener(Path());
    }
    ~TFakeOpener()
    {
        UseOpener(QString());
        if (const qint64 pid = Pid(); pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    TFakeOpener(const TFakeOpener&) = delete;
    TFakeOpener& operator=(const TFakeOpener&) = delete;

    QString Path() const { return FFolder.filePath(QStringLiteral("xdg-open")); }

    // The arguments it was run with, each whole; empty before it ran.
    QStringList Arguments() const
    {
        QFile file(FFolder.filePath(QStringLiteral("arguments")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = file.readAll();
        if (bytes.endsWith('\0'))
            bytes.chop(1);
        QStringList arguments;
        for (const QByteArray& argument : bytes.split('\0'))
            arguments << QString::fromLocal8Bit(argument);
        return arguments;
    }
    bool Ran() const { return QFile::exists(FFolder.filePath(QStringLiteral("pid"))); }
    qint64 Pid() const
    {
        QFile file(FFolder.filePath(QStringLiteral("pid")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
    bool Running() const
    {
        const qint64 pid = Pid();
        return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
    }

private:
    QTemporaryDir FFolder;
};
