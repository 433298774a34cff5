// The themed icons: the SVG the build renders them from, the reader that keeps the two in step, and the picture
// matching the program's own 32 x 32 icon.
#include "IconSvg.h"
#include "platform/Icons.h"

#include <QImage>
#include <QTest>

// Checks IconSvg from two sides: the real icon file is rendered and compared with MainIcon() and
// with known spots on the drawing, and small inline documents probe what the reader draws, refuses
// or ignores. Qt Test calls the private slots and pairs a slot with the one of the same name
// ending in _data, whose rows it runs one at a time. Each test builds its own IconSvg, so no state
// passes between tests and their order does not matter. Where a picture is wanted, isValid() is
// checked before the pixels are read, so that a parse failure shows the reader's own message.
class tst_Icon : public QObject
{
    Q_OBJECT

private slots:
    void svgMatchesProgramIcon();
    void everyThemeSizeShowsTheHourglass_data();
    void everyThemeSizeShowsTheHourglass();
    void paints_data();
    void paints();
    void rejects_data();
    void rejects();
    void ignoresEditorMetadata();
};

namespace {

// Passing rootAttributes replaces the default viewBox instead of adding to it, so a caller that
// gives its own must repeat the view box or get a document without one. Both arguments are pasted
// in unescaped.
QByteArray svgDocument(const QByteArray& body, const QByteArray& rootAttributes = R"(viewBox="0 0 4 4")")
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" )" + rootAttributes + ">" + body + "</svg>";
}

// Largest difference of the red, green and blue channels; alpha is compared separately.
int colourDistance(const QColor& a, const QColor& b)
{
    // The worst channel decides, not the sum: #C0C0C0 against #FFFF00 differs by 63, 63 and 192,
    // giving 192.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

void tst_Icon::svgMatchesProgramIcon()
{
    // The macro has to expand to a string literal, because QStringLiteral puts a prefix on it at
    // compile time.
    const IconSvg icon = IconSvg::fromFile(QStringLiteral(QUOBBLE_ICON_SVG));
    QVERIFY2(icon.isValid(), qPrintable(icon.errorString()));
    const QImage rendered = icon.render(32).convertToFormat(QImage::Format_ARGB32);
    const QImage program = MainIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    // QIcon may hand back a pixmap smaller than the one asked for, and the loops below read fixed
    // coordinates up to 31.
    QCOMPARE(program.size(), QSize(32, 32));

    // Only the antialiased diagonals of the glass may differ from the pixel drawing; a moved part or a changed
    // colour spoils far more pixels than that.
    QStringList differing;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QColor want = program.pixelColor(x, y);
            const QColor got = rendered.pixelColor(x, y);
            // Where the program's pixel is mostly transparent, just the rendered alpha counts and
            // its colour is ignored. Elsewhere both the alpha and the colour test must hold: grey
            // 192 against grey 128 is a distance of 64 and still passes, 127 does not.
            const bool same
                = want.alpha() < 128 ? got.alpha() < 128 : got.alpha() >= 128 && colourDistance(want, got) <= 64;
            if (!same)
                differing << QStringLiteral("(%1,%2)").arg(x).arg(y);
        }
    // 48 of the 1024 pixels is a little under 5 percent. The message lists the coordinates, which
    // shows whether the differences follow an edge or fill an area.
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
    const IconSvg icon = IconSvg::fromFile(QStringLiteral(QUOBBLE_ICON_SVG));
    QVERIFY2(icon.isValid(), qPrintable(icon.errorString()));
    const QImage image = icon.render(size).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));

    // One set of points serves all sizes, so a part moved in the drawing needs its point moved
    // here too. An alpha of 0 in the colour marks a spot that must stay empty.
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
        // QPointF keeps the division in floating point: {16, 6.5} at 16 px becomes (8, 3.25),
        // which is pixel (8, 3).
        const QPointF scaled = sample.at * size / 32;
        // The casts cut the fraction off, where QPointF::toPoint() would round. {17, 25} at 16 px
        // gives (8.5, 12.5) and so pixel (8, 12), not (9, 13).
        const QPoint pixel(int(scaled.x()), int(scaled.y())); // the pixel the point falls in
        const QColor got = image.pixelColor(pixel);
        // Stricter than the comparison with the program icon: alpha must be exactly 0 or 255, so a
        // sample point must not touch a blended edge.
        if (sample.colour.alpha() == 0)
            QVERIFY2(got.alpha() == 0, sample.part);
        else
            QVERIFY2(got.alpha() == 255 && colourDistance(got, sample.colour) <= 16,
                     qPrintable(QStringLiteral("%1 is %2").arg(QLatin1String(sample.part), got.name(QColor::HexArgb))));
    }
}

void tst_Icon::paints_data()
{
    // Colours are compared exactly, so a new row should probe a pixel well away from any
    // antialiased edge.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");

    // A 4-unit view box rendered at 40 px: one unit is ten pixels.
    QTest::newRow("rect fill") << svgDocument(R"(<rect x="1" y="1" width="2" height="2" fill="#FF0000"/>)")
                               << QPoint(20, 20) << QColor(Qt::red);
    QTest::newRow("outside the rect") << svgDocument(R"(<rect x="1" y="1" width="2" height="2" fill="#FF0000"/>)")
                                      << QPoint(5, 5) << QColor(Qt::transparent);
    QTest::newRow("fill defaults to black")
        << svgDocument(R"(<rect width="4" height="4"/>)") << QPoint(20, 20) << QColor(Qt::black);
    QTest::newRow("fill none") << svgDocument(R"(<rect width="4" height="4" fill="none"/>)") << QPoint(20, 20)
                               << QColor(Qt::transparent);
    QTest::newRow("later shapes on top") << svgDocument(
        R"(<rect width="4" height="4" fill="#0000FF"/><rect width="2" height="4" fill="#00FF00"/>)")
                                         << QPoint(5, 20) << QColor(Qt::green);
    // The slanted edge runs where x + y is 40 px. (5, 5) sums to 10 and lies inside; (35, 35) in
    // the next row sums to 70 and lies outside.
    QTest::newRow("polygon") << svgDocument(R"(<polygon points="0,0 4,0 0,4" fill="#FFFF00"/>)") << QPoint(5, 5)
                             << QColor(Qt::yellow);
    QTest::newRow("beyond the polygon's diagonal") << svgDocument(R"(<polygon points="0,0 4,0 0,4" fill="#FFFF00"/>)")
                                                   << QPoint(35, 35) << QColor(Qt::transparent);
    // The left edge is at 10 px and the stroke is 10 px wide, so it covers 5 to 15. Pixel 7 is in
    // the outer half, which a stroke drawn wholly inside the edge would leave empty.
    QTest::newRow("stroke centred on the edge")
        << svgDocument(R"(<rect x="1" y="1" width="2" height="2" fill="none" stroke="#000000" stroke-width="1"/>)")
        << QPoint(7, 20) << QColor(Qt::black);
    QTest::newRow("stroke leaves the inside")
        << svgDocument(R"(<rect x="1" y="1" width="2" height="2" fill="none" stroke="#000000" stroke-width="1"/>)")
        << QPoint(20, 20) << QColor(Qt::transparent);
    // The rectangle starts at the view box's corner and so covers 0 to 20 px across. If the origin
    // were not subtracted, it would start at 100 px, outside the picture.
    QTest::newRow("view box origin") << svgDocument(R"(<rect x="10" y="10" width="2" height="4" fill="#FF0000"/>)",
                                                    R"(viewBox="10 10 4 4")")
                                     << QPoint(5, 20) << QColor(Qt::red);
}

void tst_Icon::paints()
{
    QFETCH(QByteArray, document);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);
    const IconSvg icon = IconSvg::fromData(document);
    QVERIFY2(icon.isValid(), qPrintable(icon.errorString()));
    const QColor got = icon.render(40).convertToFormat(QImage::Format_ARGB32).pixelColor(pixel);
    // The names have the form #AARRGGBB, so alpha is compared as well, and a failure prints
    // readable values. An unpainted pixel has to be #00000000.
    QCOMPARE(got.name(QColor::HexArgb), colour.name(QColor::HexArgb));
}

void tst_Icon::rejects_data()
{
    QTest::addColumn<QByteArray>("document");
    // A fragment the error message must contain, usually the offending element or attribute, so
    // the rest of the wording may change freely.
    QTest::addColumn<QString>("complaint");

    QTest::newRow("not xml") << QByteArray("<svg") << "";
    QTest::newRow("not svg") << QByteArray(R"(<html><rect width="1" height="1"/></html>)") << "not SVG";
    QTest::newRow("no view box") << svgDocument("", R"(width="4" height="4")") << "viewBox";
    // render() takes a single size and yields a square picture, which a 4 by 2 view box would not
    // fit without distortion or padding.
    QTest::newRow("oblong view box") << svgDocument("", R"(viewBox="0 0 4 2")") << "square";
    // The group is refused although the rectangle inside it could be drawn by itself.
    QTest::newRow("group") << svgDocument(R"(<g><rect width="1" height="1"/></g>)") << "<g>";
    QTest::newRow("path") << svgDocument(R"(<path d="M0 0 L4 4"/>)") << "<path>";
    QTest::newRow("circle") << svgDocument(R"(<circle cx="2" cy="2" r="1"/>)") << "<circle>";
    // The raw string needs its own delimiter because scale(2)" contains the )" that would end a
    // plain one; the gradient row does the same for url(#g)".
    QTest::newRow("transform") << svgDocument(R"svg(<rect width="1" height="1" transform="scale(2)"/>)svg")
                               << "transform";
    QTest::newRow("style") << svgDocument(R"(<rect width="1" height="1" style="fill:red"/>)") << "style";
    QTest::newRow("opacity") << svgDocument(R"(<rect width="1" height="1" opacity="0.5"/>)") << "opacity";
    QTest::newRow("unit") << svgDocument(R"(<rect width="1px" height="1"/>)") << "width";
    QTest::newRow("negative size") << svgDocument(R"(<rect width="-1" height="1"/>)") << "width";
    // Five numbers leave the last x without a y. The next row has complete pairs but just two
    // points, which enclose no area.
    QTest::newRow("odd coordinates") << svgDocument(R"(<polygon points="0,0 1,1 2"/>)") << "points";
    QTest::newRow("two points") << svgDocument(R"(<polygon points="0,0 1,1"/>)") << "points";
    QTest::newRow("gradient fill") << svgDocument(R"svg(<rect width="1" height="1" fill="url(#g)"/>)svg") << "fill";
    // No stroke colour is given here, yet the width must still be a valid number.
    QTest::newRow("bad stroke width") << svgDocument(R"(<rect width="1" height="1" stroke-width="thin"/>)")
                                      << "stroke-width";
    QTest::newRow("bad line join") << svgDocument(R"(<rect width="1" height="1" stroke-linejoin="arcs"/>)")
                                   << "stroke-linejoin";
}

// Anything the reader cannot draw stops the build instead of leaving a part out of the PNGs.
void tst_Icon::rejects()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, complaint);
    const IconSvg icon = IconSvg::fromData(document);
    QVERIFY(!icon.isValid());
    QVERIFY2(icon.errorString().contains(complaint), qPrintable(icon.errorString()));
}

// What a drawing program adds in its own namespaces changes nothing in the picture.
void tst_Icon::ignoresEditorMetadata()
{
    const QByteArray plain = svgDocument(R"(<rect x="1" y="0" width="2" height="4" fill="#FF0000"/>)");
    // The prefixes are bound on the root, since XML namespaces require a prefix to be declared.
    // The title, the metadata and the element inside it carry no prefix and so belong to the SVG
    // namespace; they must be skipped by element, not by namespace.
    const QByteArray edited = svgDocument(
        R"(<title>t</title><metadata><anything/></metadata><sodipodi:namedview pagecolor="#fff"><inkscape:grid/>
           </sodipodi:namedview><rect inkscape:label="bar" x="1" y="0" width="2" height="4" fill="#FF0000"/>)",
        R"(xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
           xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" viewBox="0 0 4 4")");
    const IconSvg plainIcon = IconSvg::fromData(plain);
    const IconSvg editedIcon = IconSvg::fromData(edited);
    QVERIFY2(editedIcon.isValid(), qPrintable(editedIcon.errorString()));
    // Compares the two whole images, so a trace left anywhere by the extra elements fails the
    // test.
    QCOMPARE(editedIcon.render(40), plainIcon.render(40));
}

// The generated main() creates the application object before the tests run, which MainIcon()'s
// QPixmap needs. The moc file is included below because the Q_OBJECT class is declared in a source
// file, not a header.
QTEST_MAIN(tst_Icon)
#include "tst_icon.moc"
