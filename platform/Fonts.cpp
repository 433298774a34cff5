// SPDX-License-Identifier: Unlicense
// Font substitutions registered with Qt, and the forms' fonts at their sizes in pixels.
#include "platform/Fonts.h"

#include <QFont>
#include <QStringList>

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
