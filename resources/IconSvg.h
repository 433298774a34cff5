#pragma once

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <vector>

class QByteArray;

// The few SVG shapes the program's icon is drawn with (rect and polygon with a flat fill and stroke), read strictly
// so the hicolor PNGs come from the editable SVG without a dependency on Qt SVG and can never silently leave out
// something the SVG shows. Elements and attributes of other XML vocabularies (editor metadata) are ignored.
class IconSvg
{
public:
    // On failure isValid() is false and errorString() names the problem and its line.
    static IconSvg fromData(const QByteArray& data);
    static IconSvg fromFile(const QString& fileName);

    bool isValid() const { return m_error.isEmpty(); }
    const QString& errorString() const { return m_error; }
    QRectF viewBox() const { return m_viewBox; }

    // The whole view box scaled into a transparent size x size image, antialiased.
    QImage render(int size) const;

private:
    struct Shape
    {
        QPolygonF outline;
        QColor fill;
        QColor stroke;
        qreal strokeWidth = 1;
        Qt::PenJoinStyle join = Qt::MiterJoin;
    };

    QRectF m_viewBox;
    std::vector<Shape> m_shapes;
    QString m_error;
};
