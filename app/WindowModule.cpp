// SPDX-License-Identifier: Unlicense
// The window's module: the one entry the program looks up in it once it has read a command line that asks for the
// window.
#include "app/Entry.h"

extern "C" __attribute__((visibility("default"))) int QuobbleRunWindow(int* argc, char** argv)
{
    return RunWindow(*argc, argv);
}
