// SPDX-License-Identifier: Unlicense
// libFuzzer entry for the history file's text: reading, writing back, adding up, the chart's scale and the export.
#include "fuzz/FuzzHistoryText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fault = FuzzHistoryText(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
