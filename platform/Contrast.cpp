#include "platform/Contrast.h"

#include <cmath>

namespace {

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

bool IsLightFace(const QColor& face)
{
    return ContrastRatio(face, Qt::black) >= ContrastRatio(face, Qt::white);
}

QColor ReadableColor(const QColor& design, const QColor& face, const QColor& text)
{
    if (IsLightFace(face))
        return design;
    const QColor hsl = design.toHsl();
    if (hsl.hslSaturationF() <= 0 || hsl.hslHue() < 0)
        return ContrastRatio(text, face) >= ChosenContrast ? text : QColor(Qt::white);
    if (ContrastRatio(design, face) >= ChosenContrast)
        return design;
    // Lighter shades of the same hue and saturation read better on a dark face; the least light one that reads
    // well enough keeps the colour closest to the design.
    double low = hsl.lightnessF();
    double high = 1.0;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        if (ContrastRatio(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), middle), face) >= ChosenContrast)
            high = middle;
        else
            low = middle;
    }
    // Eight bits a channel may round a shade just below the mark; the next lighter one is taken then.
    QColor shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), high).toRgb();
    for (double lightness = high; ContrastRatio(shade, face) < ChosenContrast && lightness < 1;) {
        lightness = std::min(1.0, lightness + 1.0 / 255);
        shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).toRgb();
    }
    return shade;
}
