// SPDX-License-Identifier: Unlicense
// What every form shares: fonts in pixels as designed, and the outer corner of a window's frame.
#include "controls/FormDesign.h"

#include "core/Placement.h"
#include "platform/Display.h"
#include "platform/WindowFrame.h"

#include <QFont>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void UsePixelFonts(QWidget& form)
{
    constexpr qreal DesignDotsPerPoint = 96.0 / 72.0;
    const auto pin = [&](QWidget& widget) {
        if (widget.font().pixelSize() > 0)
            return;
        QFont font = widget.font();
        font.setPixelSize(qRound(font.pointSizeF() * DesignDotsPerPoint));
        widget.setFont(font);
    };
    pin(form);
    for (QWidget* part : form.findChildren<QWidget*>()) {
        if (part->testAttribute(Qt::WA_SetFont))
            pin(*part);
    }
}

std::optional<QPoint> FrameTopLeft(const QWidget& window)
{
    if (!PlatformPlacesWindows())
        return std::nullopt;
    if (window.isVisible() && window.windowHandle()) {
        if (OffTheScreen(*window.windowHandle()))
            return std::nullopt;
        if (const std::optional<QPoint> corner = AskedFrameTopLeft(*window.windowHandle()))
            return *corner;
    }
    return window.pos();
}

namespace {

constexpr int OwnerGap = 8;

// The owner's frame on the screen.
std::optional<QRect> ownerFrame(const QWidget& owner)
{
    const std::optional<QPoint> corner = FrameTopLeft(owner);
    if (!corner || !owner.isVisible())
        return std::nullopt;
    return QRect(*corner, owner.frameGeometry().size());
}

// The frame a window not framed yet will have, from the client area's edges: as thick as owner's, and where the
// window can be resized, with room for the grip some window managers put along the bottom edge.
QMargins frameOf(const QWidget& window, const QWidget& owner)
{
    const QRect outer = owner.frameGeometry();
    const QRect inner = owner.geometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    if (window.minimumSize() != window.maximumSize())
        frame.setBottom(frame.bottom() + 6);
    return frame;
}

} // namespace

bool WouldCover(const QWidget& window, const QWidget& owner)
{
    const std::optional<QRect> anchor = ownerFrame(owner);
    return anchor && QRect(window.pos(), window.size()).marginsAdded(frameOf(window, owner)).intersects(*anchor);
}

void PlaceBesideOwner(QWidget& window, const QWidget& owner)
{
    const std::optional<QRect> anchor = ownerFrame(owner);
    if (!anchor)
        return;
    const QMargins frame = frameOf(window, owner);
    const QSize borders(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize minimum = window.minimumSize().expandedTo(window.minimumSizeHint());
    const QRect place = PlaceBeside(*anchor, window.size() + borders, minimum + borders,
                                    owner.screen()->availableGeometry(), OwnerGap);
    // The client area's own geometry: how a window manager places a frame given before it has framed the window
    // differs, this does not.
    window.setGeometry(place.marginsRemoved(frame));
}
