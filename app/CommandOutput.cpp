// SPDX-License-Identifier: Unlicense
// Print, Failed and OwnProgramPath: the commands' output, and the program's own file.
#include "app/CommandOutput.h"

#include <unistd.h>

void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int Failed(const QString& command, const QString& problem)
{
    Print(stderr, QStringLiteral("quobble %1: %2\n").arg(command, problem));
    return 1;
}

QByteArray OwnProgramPath()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= ssize_t(sizeof path))
        return QByteArray();
    QByteArray program(path, length);
    // A program replaced since it started (an upgrade) is found where it was.
    if (program.endsWith(" (deleted)"))
        program.chop(10);
    return program;
}
