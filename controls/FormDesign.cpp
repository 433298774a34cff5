// SPDX-License-Identifier: GPL-3.0-or-later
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
        if (const std::optional<QPoint> corner = AskedFrameTopLeft(*window.windowHandle()))
            return *corner;
    }
    return window.pos();
}

namespace {

constexpr int OwnerGap = 8;

// The owner's frame on the screen, and the thickness of a frame (left and right, top and bottom) as its is.
std::optional<std::pair<QRect, QSize>> ownerFrame(const QWidget& owner)
{
    const std::optional<QPoint> corner = FrameTopLeft(owner);
    if (!corner || !owner.isVisible())
        return std::nullopt;
    const QSize frame = owner.frameGeometry().size();
    return std::make_pair(QRect(*corner, frame), frame - owner.size());
}

} // namespace

bool WouldCover(const QWidget& window, const QWidget& owner)
{
    const auto anchor = ownerFrame(owner);
    return anchor && QRect(window.pos(), window.size() + anchor->second).intersects(anchor->first);
}

void PlaceBesideOwner(QWidget& window, const QWidget& owner)
{
    const auto anchor = ownerFrame(owner);
    if (!anchor)
        return;
    const QSize borders = anchor->second;
    const QSize minimum = window.minimumSize().expandedTo(window.minimumSizeHint());
    const QRect place = PlaceBeside(anchor->first, window.size() + borders, minimum + borders,
                                    owner.screen()->availableGeometry(), OwnerGap);
    window.resize(place.size() - borders);
    window.move(place.topLeft());
}
