// Rewrites a settings file as the program's close does, for the crash-safety tests of tst_inifile.
//   ini_writer FILE loop BASE          prints "ready", then writes the five keys with values BASE, BASE+1, ... until
//   killed ini_writer FILE repeat BASE COUNT  writes the five keys COUNT times, then exits
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QString>
#include <cstdio>
#include <cstring>

namespace {

void writeAll(TIniFile& ini, qint64 value)
{
    const QString settings = QStringLiteral("Settings");
    ini.WriteInteger(settings, QStringLiteral("Left"), static_cast<qint32>(value));
    ini.WriteInteger(settings, QStringLiteral("Top"), static_cast<qint32>(-value));
    ini.WriteInteger(settings, QStringLiteral("Limit"), static_cast<qint32>(value % 101));
    ini.WriteBool(settings, QStringLiteral("ShowHint"), value % 2 != 0);
    ini.WriteString(settings, QStringLiteral("Yes that is a great software"), QStringLiteral("Developped by Orvalin"));
}

} // namespace

int main(int argc, char* argv[])
{
    const bool loop = argc == 4 && std::strcmp(argv[2], "loop") == 0;
    const bool repeat = argc == 5 && std::strcmp(argv[2], "repeat") == 0;
    if (!loop && !repeat) {
        std::fprintf(stderr, "usage: ini_writer FILE loop BASE | ini_writer FILE repeat BASE COUNT\n");
        return 2;
    }
    TIniFile ini(QString::fromLocal8Bit(argv[1]));
    const qint64 base = QByteArray(argv[3]).toLongLong();
    const qint64 count = repeat ? QByteArray(argv[4]).toLongLong() : -1;
    if (loop) {
        std::puts("ready");
        std::fflush(stdout);
    }
    try {
        for (qint64 i = 0; count < 0 || i < count; ++i)
            writeAll(ini, base + i);
    } catch (const EQuobbleError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    return 0;
}
