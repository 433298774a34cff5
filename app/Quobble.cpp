// SPDX-License-Identifier: Unlicense
// The program's entry: the start as installed, nothing else.
#include "app/Launch.h"

int main(int argc, char* argv[])
{
    return LaunchQuobble(argc, argv);
}
