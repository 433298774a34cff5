// SPDX-License-Identifier: Unlicense
// Closes as the program does, writing the settings file, for the tests of tst_settingswriters that kill it, run two
// at once, or run it with little memory.
//   ini_writer FILE loop BASE          closes with Left = BASE, BASE+1, ... until killed; prints "ready" once the first
//                                      close is written
//   ini_writer FILE repeat BASE COUNT  closes COUNT times (a failed close tried again, up to 20 times), then exits
//   ini_writer FILE reopen             prints what a start reads ("Left Top Limit ShowHint"), then closes with it
#include "core/Errors.h"
#include "core/Settings.h"

#include <QString>
#include <cstdio>
#include <cstring>

namespace {

void closeWith(const QString& fileName, qint64 value)
{
    WriteSettings(
        fileName,
        {static_cast<int>(value), static_cast<int>(-value), static_cast<qint32>(value % 101), value % 2 != 0});
}

} // namespace

int main(int argc, char* argv[])
{
    const bool loop = argc == 4 && std::strcmp(argv[2], "loop") == 0;
    const bool repeat = argc == 5 && std::strcmp(argv[2], "repeat") == 0;
    const bool reopen = argc == 3 && std::strcmp(argv[2], "reopen") == 0;
    if (!loop && !repeat && !reopen) {
        std::fprintf(stderr,
                     "usage: ini_writer FILE loop BASE | ini_writer FILE repeat BASE COUNT | "
                     "ini_writer FILE reopen\n");
        return 2;
    }
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    try {
        if (reopen) {
            const TSettings settings = ReadSettings(fileName, QPoint(432, 343));
            std::printf("%d %d %d %d\n", settings.Left, settings.Top, settings.Limit, settings.ShowHint ? 1 : 0);
            std::fflush(stdout);
            WriteSettings(fileName, settings);
            return 0;
        }
        const qint64 base = QByteArray(argv[3]).toLongLong();
        const qint64 count = repeat ? QByteArray(argv[4]).toLongLong() : -1;
        for (qint64 i = 0; count < 0 || i < count; ++i) {
            if (loop) {
                closeWith(fileName, base + i);
                // A loaded machine may take longer to start the writer than the test waits before its kill: the kills
                // are to land among writes, after one that is done.
                if (i == 0) {
                    std::puts("ready");
                    std::fflush(stdout);
                }
                continue;
            }
            // Two writers on a busy machine: one may wait longer for its turn than a close waits, and that close
            // fails as it should; a later close tries again, as the user's would.
            for (int attempt = 1;; ++attempt) {
                try {
                    closeWith(fileName, base + i);
                    break;
                } catch (const EQuobbleError&) {
                    if (attempt == 20)
                        throw;
                }
            }
        }
    } catch (const EQuobbleError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    return 0;
}
