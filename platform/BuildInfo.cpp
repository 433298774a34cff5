/*
 * Returns three texts that preprocessor macros fix at compile time.
 */
#include "platform/BuildInfo.h"

QString VersionText()
{
    return QStringLiteral(QUOBBLE_VERSION_TEXT);
}

QString ContactAddress()
{
    return QStringLiteral(QUOBBLE_CONTACT_EMAIL);
}

QString WebHost()
{
    return QStringLiteral(QUOBBLE_WEB_HOST);
}
