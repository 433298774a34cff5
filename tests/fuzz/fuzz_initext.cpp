// SPDX-License-Identifier: Unlicense
// libFuzzer entry for the settings file's text: reading and editing in memory.
#include "fuzz/FuzzIniText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fault = FuzzIniText(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
