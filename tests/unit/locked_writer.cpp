// SPDX-License-Identifier: Unlicense
// Takes a file's turn and replaces it, as the settings and the history are written, for the tests that run it where
// the test itself cannot be (on a file system mounted read-only in a namespace of its own).
//   locked_writer FILE   exits 0 once FILE holds "written\n"; else says why on standard error and exits 1
#include "platform/LockedFile.h"

#include <QString>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: locked_writer FILE\n");
        return 2;
    }
    TLockedFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.Lock() || !file.ReplaceWhole("written\n")) {
        std::fprintf(stderr, "%s\n", qPrintable(file.ErrorString()));
        return 1;
    }
    return 0;
}
