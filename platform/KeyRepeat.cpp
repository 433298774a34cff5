// SPDX-License-Identifier: Unlicense
// The keyboard extension's per-client flag for detectable auto-repeat, set on Qt's own X connection.
#include "platform/KeyRepeat.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
// The extension's C header names a field "explicit"; C++ reads that as the keyword. This unit is compiled on its own,
// so the renaming reaches nothing else.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#ifdef __clang__
#pragma clang diagnostic pop
#endif

bool AskForPressOnlyKeyRepeats()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    // Qt's keyboard handling has enabled the extension on this connection where the server has it; a server
    // without it answers this request with an error, and no reply.
    constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const std::unique_ptr<xcb_xkb_per_client_flags_reply_t, decltype(&std::free)> reply(
        xcb_xkb_per_client_flags_reply(
            connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr),
        &std::free);
    return reply && (reply->supported & flag) && (reply->value & flag);
}
