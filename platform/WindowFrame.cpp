// SPDX-License-Identifier: Unlicense
// The frame's outer corner from _NET_FRAME_EXTENTS or the frame window, asked through xcb.
#include "platform/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <memory>
#include <xcb/xcb.h>

namespace {

template<typename T> using TReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t frameExtentsAtom(xcb_connection_t* connection)
{
    static const xcb_atom_t atom = [connection] {
        const char name[] = "_NET_FRAME_EXTENTS";
        const TReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return atom;
}

// A point of the X server's in Qt's coordinates. On a scaled screen (Xft.dpi 192, QT_SCALE_FACTOR=2) Qt keeps the
// screen's corner where the server has it and divides what lies inside by the screen's factor; a stored place
// handed back to move() must be in those coordinates, or it doubles on every start.
QPoint logicalFromNative(const QPoint& native, const QWindow& window)
{
    QScreen* screen = window.screen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* candidate : screens) {
        const QRect area = candidate->geometry();
        if (QRect(area.topLeft(), (QSizeF(area.size()) * candidate->devicePixelRatio()).toSize()).contains(native)) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        return native;
    const QPoint corner = screen->geometry().topLeft();
    return corner + (native - corner) / screen->devicePixelRatio();
}

// The frame's outer corner in the X server's pixels. With _NET_FRAME_EXTENTS (left, right, top, bottom) it is the
// window's own corner less the frame's left and top widths; without, the corner of the window's top ancestor below
// the root (a frame that does not report its extents), or of the window itself before it is framed or where nothing
// frames it.
std::optional<QPoint> nativeFrameTopLeft(xcb_connection_t* connection, xcb_window_t id)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (const xcb_atom_t extents = frameExtentsAtom(connection); extents != XCB_ATOM_NONE) {
        const auto propertyCookie = xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4);
        const auto placeCookie = xcb_translate_coordinates(connection, id, root, 0, 0);
        const TReply<xcb_get_property_reply_t> property(xcb_get_property_reply(connection, propertyCookie, nullptr),
                                                        &std::free);
        const TReply<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(connection, placeCookie, nullptr), &std::free);
        if (property && place && property->type == XCB_ATOM_CARDINAL && property->format == 32
            && xcb_get_property_value_length(property.get()) == 16) {
            const auto* sides = static_cast<const quint32*>(xcb_get_property_value(property.get()));
            return QPoint(place->dst_x - int(sides[0]), place->dst_y - int(sides[2]));
        }
    }

    xcb_window_t top = id;
    for (int depth = 0; depth < 16; ++depth) {
        const TReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr), &std::free);
        if (!tree)
            return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        top = tree->parent;
    }
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, top), nullptr), &std::free);
    if (!geometry)
        return std::nullopt;
    return QPoint(geometry->x, geometry->y);
}

} // namespace

bool OffTheScreen(const QWindow& window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !x11 || !x11->connection() || !window.handle()
        || !window.isVisible())
        return false;
    xcb_connection_t* connection = x11->connection();
    const TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window.winId())), nullptr),
        &std::free);
    return attributes && attributes->map_state != XCB_MAP_STATE_VIEWABLE;
}

// Qt's idea of the frame's place is wrong where the frame is nested (under icewm 5 pixels off each way, so a stored
// place would creep across the screen from run to run) and under XWayland, as those window managers never report
// where the frame put the window: the X server is asked instead.
std::optional<QPoint> AskedFrameTopLeft(const QWindow& window)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !x11 || !x11->connection() || !window.handle()
        || !window.isVisible())
        return std::nullopt;
    const std::optional<QPoint> native
        = nativeFrameTopLeft(x11->connection(), static_cast<xcb_window_t>(window.winId()));
    if (!native)
        return std::nullopt;
    return logicalFromNative(*native, window);
}
