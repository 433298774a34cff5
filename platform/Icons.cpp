// SPDX-License-Identifier: Unlicense
// The program icon, built from the compiled-in 32 x 32 hourglass.
#include "platform/Icons.h"

#include <QPixmap>

namespace {
#include "MAINICON.xpm"
} // namespace

QIcon MainIcon()
{
    // Built straight from the compiled-in image: going through a file name makes QIcon load every image plugin.
    return QIcon(QPixmap(MAINICON_xpm));
}
