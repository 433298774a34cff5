// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: runs RunQuobble and nothing else.
#include "app/Entry.h"

int main(int argc, char* argv[])
{
    return RunQuobble(argc, argv);
}
