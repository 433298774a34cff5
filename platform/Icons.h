// SPDX-License-Identifier: Unlicense
// The program icon.
#pragma once

#include <QIcon>

// The program's icon, the 32 x 32 hourglass every window and the About box show.
QIcon MainIcon();
