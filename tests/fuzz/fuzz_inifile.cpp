// libFuzzer entry for the settings-file reader and writer.
#include "tests/fuzz/FuzzIniFile.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Hands each input to the checker along with one temporary folder kept for the whole process, and
// aborts on a reported fault so libFuzzer records the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir directory;
    const QString fault = FuzzIniFile(QByteArrayView(data, static_cast<qsizetype>(size)), directory.path());
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
