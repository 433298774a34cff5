#include "platform/Icons.h"

QIcon MainIcon()
{
    return QIcon(QStringLiteral(":/MAINICON.xpm"));
}
