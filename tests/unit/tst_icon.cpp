// SPDX-License-Identifier: Unlicense
// The themed icons, rendered from the SVG drawing and committed: each size shows the hourglass, and the 32 px one is
// the program's own 32 x 32 icon.
#include "TestPaths.h"
#include "platform/Icons.h"

#include <QImage>
#include <QTest>

class tst_Icon : public QObject
{
    Q_OBJECT

private slots:
    void svgMatchesProgramIcon();
    void everyThemeSizeShowsTheHourglass_data();
    void everyThemeSizeShowsTheHourglass();
};

namespace {

QImage themedIcon(int size)
{
    return QImage(QStringLiteral(QUOBBLE_ICON_DIR "/%1x%1/apps/org.example.Quobble.png").arg(size))
        .convertToFormat(QImage::Format_ARGB32);
}

// Largest difference of the red, green and blue channels; alpha is compared separately.
int colourDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

void tst_Icon::svgMatchesProgramIcon()
{
    const QImage rendered = themedIcon(32);
    QVERIFY(!rendered.isNull());
    const QImage program = MainIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(program.size(), QSize(32, 32));

    // Only the antialiased diagonals of the glass may differ from the pixel drawing; a moved part or a changed
    // colour spoils far more pixels than that.
    QStringList differing;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QColor want = program.pixelColor(x, y);
            const QColor got = rendered.pixelColor(x, y);
            const bool same
                = want.alpha() < 128 ? got.alpha() < 128 : got.alpha() >= 128 && colourDistance(want, got) <= 64;
            if (!same)
                differing << QStringLiteral("(%1,%2)").arg(x).arg(y);
        }
    QVERIFY2(differing.size() <= 48,
             qPrintable(QStringLiteral("%1 pixels differ: %2").arg(differing.size()).arg(differing.join(u' '))));
}

void tst_Icon::everyThemeSizeShowsTheHourglass_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 32, 48, 64, 128, 256})
        QTest::addRow("%dpx", size) << size;
}

// Sampled in the middle of the wide parts, which stay clear of blending even at 16 px.
void tst_Icon::everyThemeSizeShowsTheHourglass()
{
    QFETCH(int, size);
    const QImage image = themedIcon(size);
    QCOMPARE(image.size(), QSize(size, size));

    const struct
    {
        const char* part;
        QPointF at; // on the drawing's 32 x 32 grid
        QColor colour;
    } samples[] = {
        {"empty glass", {16, 6.5}, QColor(0xC0, 0xC0, 0xC0)}, {"sand above", {16, 11}, QColor(0xFF, 0xFF, 0x00)},
        {"sand heap", {17, 25}, QColor(0xFF, 0xFF, 0x00)},    {"outside the frame", {2, 16}, Qt::transparent},
        {"beside the glass", {10, 16}, Qt::transparent},
    };
    for (const auto& sample : samples) {
        const QPointF scaled = sample.at * size / 32;
        const QPoint pixel(int(scaled.x()), int(scaled.y())); // the pixel the point falls in
        const QColor got = image.pixelColor(pixel);
        if (sample.colour.alpha() == 0)
            QVERIFY2(got.alpha() == 0, sample.part);
        else
            QVERIFY2(got.alpha() == 255 && colourDistance(got, sample.colour) <= 16,
                     qPrintable(QStringLiteral("%1 is %2").arg(QLatin1String(sample.part), got.name(QColor::HexArgb))));
    }
}

QTEST_MAIN(tst_Icon)
#include "tst_icon.moc"
