// SPDX-License-Identifier: GPL-3.0-or-later
// What every form shares: fonts in pixels as designed, and the outer corner of a window's frame.
#include "controls/FormDesign.h"

#include "platform/Display.h"
#include "platform/WindowFrame.h"

#include <QFont>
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
