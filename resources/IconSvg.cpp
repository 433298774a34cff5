/*
 * Reads a small, strict subset of SVG into a list of filled and stroked polygons and paints them
 * into a square image. Loading from a file goes through the parser for bytes, which walks the XML
 * once, keeps the view box of the root and appends a shape for each rect or polygon. Whatever it
 * doesn't know in the SVG namespace ends the parse with an error instead of being drawn wrongly.
 * Rendering then uses the stored view box and shapes, and leaves the image transparent when there
 * is nothing valid to draw.
 */
#include "IconSvg.h"

#include <QFile>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <optional>

namespace {

const QString svgNamespace = QStringLiteral("http://www.w3.org/2000/svg");

// The whole trimmed text must be a number: "1.5" passes, while "10px" and an empty text give
// nullopt.
std::optional<qreal> parseNumber(QStringView text)
{
    bool ok = false;
    const qreal value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<qreal>(value) : std::nullopt;
}

// Commas and white space separate alike, so "0,0 10 5" gives four numbers. One bad item rejects
// the whole list, but an empty text gives an empty list, not nullopt, so callers must check the
// count.
std::optional<QList<qreal>> parseNumberList(QStringView text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QList<qreal> numbers;
    for (const QString& item : text.toString().split(separators, Qt::SkipEmptyParts)) {
        const std::optional<qreal> number = parseNumber(item);
        if (!number)
            return std::nullopt;
        numbers.append(*number);
    }
    return numbers;
}

// SVG paints "none" as nothing; an invalid QColor stands for it.
std::optional<QColor> parsePaint(QStringView text)
{
    if (text.trimmed() == u"none")
        return QColor();
    // nullopt means the text could not be read, which callers report as an error; that differs
    // from the invalid colour returned for "none".
    const QColor color = QColor::fromString(text.trimmed());
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

} // namespace

IconSvg IconSvg::fromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        IconSvg failed;
        // Errors read "file: reason" here, and "file:line: reason" for a parse error, whose text
        // already starts with the line.
        failed.m_error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return failed;
    }
    IconSvg icon = fromData(file.readAll());
    if (!icon.isValid())
        icon.m_error.prepend(fileName + QLatin1Char(':'));
    return icon;
}

IconSvg IconSvg::fromData(const QByteArray& data)
{
    IconSvg icon;
    QXmlStreamReader xml(data);
    // Drops the shapes gathered so far, so a failed parse never hands back half a drawing. The
    // line number is where the reader stands at the time of the call.
    auto fail = [&](const QString& message) {
        icon.m_error = QStringLiteral("%1: %2").arg(xml.lineNumber()).arg(message);
        icon.m_shapes.clear();
        return icon;
    };

    // An id is accepted but not stored.
    static const QSet<QString> paintAttributes {QStringLiteral("id"), QStringLiteral("fill"), QStringLiteral("stroke"),
                                                QStringLiteral("stroke-width"), QStringLiteral("stroke-linejoin")};
    static const QSet<QString> ignoredElements {QStringLiteral("title"), QStringLiteral("desc"),
                                                QStringLiteral("metadata")};
    bool sawRoot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (xml.namespaceUri() != svgNamespace) {
            if (!sawRoot)
                return fail(QStringLiteral("the document is not SVG"));
            // Skips the foreign element with all its content, so SVG shapes nested inside it are
            // not drawn either.
            xml.skipCurrentElement();
            continue;
        }
        if (ignoredElements.contains(name)) {
            xml.skipCurrentElement();
            continue;
        }

        // Only attributes without a namespace belong to SVG itself; others are editor bookkeeping.
        QHash<QString, QString> attributes;
        for (const QXmlStreamAttribute& attribute : xml.attributes())
            if (attribute.namespaceUri().isEmpty())
                attributes.insert(attribute.name().toString(), attribute.value().toString());

        if (name == u"svg") {
            if (sawRoot)
                return fail(QStringLiteral("nested <svg> is not supported"));
            sawRoot = true;
            // Width, height and version are tolerated but not used; only the viewBox sets the
            // coordinates.
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
                if (it.key() != u"width" && it.key() != u"height" && it.key() != u"viewBox" && it.key() != u"version")
                    return fail(QStringLiteral("attribute %1 of <svg> is not supported").arg(it.key()));
            const std::optional<QList<qreal>> box = parseNumberList(attributes.value(QStringLiteral("viewBox")));
            // A missing viewBox parses as an empty list and fails on the count. Width must equal
            // height because the image is square.
            if (!box || box->size() != 4 || (*box)[2] <= 0 || (*box)[2] != (*box)[3])
                return fail(QStringLiteral("<svg> needs a square viewBox=\"x y size size\""));
            icon.m_viewBox = QRectF((*box)[0], (*box)[1], (*box)[2], (*box)[3]);
            continue;
        }
        if (!sawRoot)
            return fail(QStringLiteral("the document is not SVG"));
        if (name != u"rect" && name != u"polygon")
            return fail(QStringLiteral("<%1> is not supported: draw with <rect> and <polygon>").arg(name));

        Shape shape;
        // SVG fills with black where no fill is given.
        shape.fill = Qt::black;
        const QStringList geometry = name == u"rect"
            ? QStringList {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height")}
            : QStringList {QStringLiteral("points")};
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            if (!paintAttributes.contains(it.key()) && !geometry.contains(it.key()))
                return fail(QStringLiteral("attribute %1 of <%2> is not supported").arg(it.key(), name));

        if (name == u"rect") {
            qreal values[4] = {0, 0, 0, 0};
            for (qsizetype i = 0; i < geometry.size(); ++i) {
                // A missing attribute counts as 0. Only width and height, at indexes 2 and 3, must
                // not be negative.
                const std::optional<qreal> value = parseNumber(attributes.value(geometry[i], QStringLiteral("0")));
                if (!value || (i >= 2 && *value < 0))
                    return fail(QStringLiteral("<rect> has a bad %1").arg(geometry[i]));
                values[i] = *value;
            }
            shape.outline = QPolygonF(QRectF(values[0], values[1], values[2], values[3]));
        } else {
            const std::optional<QList<qreal>> points = parseNumberList(attributes.value(QStringLiteral("points")));
            // Six numbers make the three points a polygon needs; an odd count would leave an x
            // without its y.
            if (!points || points->size() % 2 != 0 || points->size() < 6)
                return fail(QStringLiteral("<polygon> needs at least three x,y points"));
            for (qsizetype i = 0; i < points->size(); i += 2)
                shape.outline << QPointF((*points)[i], (*points)[i + 1]);
        }

        // An absent attribute leaves the shape's default in place, whereas "none" overwrites the
        // black with an invalid colour, which render() paints without a brush.
        if (attributes.contains(QStringLiteral("fill"))) {
            const std::optional<QColor> fill = parsePaint(attributes.value(QStringLiteral("fill")));
            if (!fill)
                return fail(QStringLiteral("<%1> has a bad fill").arg(name));
            shape.fill = *fill;
        }
        if (attributes.contains(QStringLiteral("stroke"))) {
            const std::optional<QColor> stroke = parsePaint(attributes.value(QStringLiteral("stroke")));
            if (!stroke)
                return fail(QStringLiteral("<%1> has a bad stroke").arg(name));
            shape.stroke = *stroke;
        }
        if (attributes.contains(QStringLiteral("stroke-width"))) {
            const std::optional<qreal> width = parseNumber(attributes.value(QStringLiteral("stroke-width")));
            if (!width || *width < 0)
                return fail(QStringLiteral("<%1> has a bad stroke-width").arg(name));
            shape.strokeWidth = *width;
        }
        if (attributes.contains(QStringLiteral("stroke-linejoin"))) {
            const QString join = attributes.value(QStringLiteral("stroke-linejoin"));
            if (join == u"miter")
                shape.join = Qt::MiterJoin;
            else if (join == u"round")
                shape.join = Qt::RoundJoin;
            else if (join == u"bevel")
                shape.join = Qt::BevelJoin;
            else
                return fail(QStringLiteral("<%1> has a bad stroke-linejoin").arg(name));
        }
        // Document order is kept because render() paints in list order, so later shapes cover
        // earlier ones.
        icon.m_shapes.push_back(shape);
    }
    // Malformed XML also ends the loop above, so it must be caught here, or a truncated file would
    // pass with the shapes read before the break.
    if (xml.hasError())
        return fail(xml.errorString());
    if (!sawRoot)
        return fail(QStringLiteral("the document is not SVG"));
    return icon;
}

QImage IconSvg::render(int size) const
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!isValid() || m_viewBox.isEmpty())
        return image;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Points go through the translation first, then the scale. With a viewBox of "8 8 16 16" and
    // size 32, the point (12, 8) moves to (4, 0) and lands on pixel (8, 0).
    painter.scale(size / m_viewBox.width(), size / m_viewBox.height());
    painter.translate(-m_viewBox.topLeft());
    for (const Shape& shape : m_shapes) {
        if (shape.stroke.isValid() && shape.strokeWidth > 0) {
            // The pen's width is in view box units and grows with the painter's scale.
            QPen pen(shape.stroke, shape.strokeWidth, Qt::SolidLine, Qt::FlatCap, shape.join);
            pen.setMiterLimit(4); // SVG's default; Qt's is 2
            painter.setPen(pen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        painter.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
        // SVG fills by the nonzero rule unless told otherwise, while drawPolygon defaults to
        // odd-even, which would leave holes where an outline crosses itself.
        painter.drawPolygon(shape.outline, Qt::WindingFill);
    }
    return image;
}
