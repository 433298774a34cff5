// SPDX-License-Identifier: Unlicense
// The build-time facts, read from the generated BuildInfoValues.h, which no other unit includes.
#include "core/BuildInfo.h"

#include "BuildInfoValues.h"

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

QString FullVersionText()
{
    return QStringLiteral(QUOBBLE_FULL_VERSION);
}
