#include "platform/Fonts.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

void InstallFontSubstitutes()
{
    static const bool installed = [] {
        QFont::insertSubstitutions(
            QStringLiteral("MS Sans Serif"),
            {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")});
        return true;
    }();
    (void)installed;
}

QFont DesignFont(const QString& family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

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
