// SPDX-License-Identifier: Unlicense
// THyperLink as it is drawn: the underlined text in the link or visited colour, the size it takes from its text
// and the hint that shows the whole address when the text does not.
#include "controls/cls_HyperLink.h"
#include "core/Contrast.h"

#include <QPainter>

namespace {

// Where the text starts, and the gap between the prefix and the caption.
constexpr int TextLeft = 4;
constexpr int PrefixGap = 2;
// What the text needs beyond its own width, with and without an alias.
constexpr int AddressSlack = 10;
constexpr int AliasSlack = 8;
constexpr int HeightSlack = 4;

// The text cut so that it, followed by three periods, fits width; the text itself when it fits whole.
QString withEndEllipsis(const QFontMetrics& metrics, const QString& text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (metrics.horizontalAdvance(text.left(middle) + dots) <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    if (fits > 0 && text.at(fits - 1).isHighSurrogate())
        --fits;
    return text.left(fits) + dots;
}

} // namespace

QSize THyperLink::sizeHint() const
{
    return QSize(textWidth(), textHeight() + HeightSlack);
}

void THyperLink::updateLayout()
{
    if (FLoading)
        return;
    FLayoutPrefix = LinkPrefixes[FLinkType];
    const int W = textWidth();
    const int H = textHeight();
    if (FAutoSize) {
        QSize size = this->size();
        if (FAlign == alNone || FAlign == alLeft || FAlign == alRight)
            size.setWidth(W);
        if (FAlign == alNone || FAlign == alTop || FAlign == alBottom)
            size.setHeight(H + HeightSlack);
        resize(size);
    }
    setToolTip(W > width() || FLoadedHint.isEmpty() ? Address() : FLoadedHint);
    // A screen reader reads what the link shows and what it opens.
    setAccessibleName(FAlias.isEmpty() ? Address() : FAlias);
    setAccessibleDescription(Address());
}

QFont THyperLink::canvasFont() const
{
    QFont underlined = font();
    underlined.setUnderline(true);
    return underlined;
}

int THyperLink::textWidth() const
{
    const QFontMetrics metrics(canvasFont());
    if (FAlias.isEmpty())
        return metrics.horizontalAdvance(FCaption + LinkPrefixes[FLinkType]) + AddressSlack;
    return metrics.horizontalAdvance(FAlias) + AliasSlack;
}

int THyperLink::textHeight() const
{
    return QFontMetrics(canvasFont()).size(0, QStringLiteral("xY")).height();
}

void THyperLink::paintEvent(QPaintEvent* /*event*/)
{
    if (FLoading)
        return;
    // Another link may have changed the shared custom prefix since this one was measured.
    if (FLayoutPrefix != LinkPrefixes[FLinkType])
        updateLayout();

    QPainter painter(this);
    drawBackground(painter);
    drawText(painter);
}

void THyperLink::drawBackground(QPainter& painter)
{
    if (!FTransparent)
        painter.fillRect(rect(), Color());
}

void THyperLink::drawText(QPainter& painter)
{
    painter.setFont(canvasFont());
    // The link and visited colours are kept on a light window colour; on a dark one they are lightened until they
    // read well.
    painter.setPen(ReadableColor(FVisited ? FVisitedColor : FLinkColor, palette().color(QPalette::Window),
                                 palette().color(QPalette::WindowText)));
    const QFontMetrics metrics = painter.fontMetrics();

    // One line at the top of the rectangle, cut at its edges.
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop;
    QRect area = rect();
    area.setLeft(area.left() + TextLeft);
    if (!FAlias.isEmpty()) {
        painter.drawText(area, flags, FAlias);
        return;
    }
    const QString& prefix = LinkPrefixes[FLinkType];
    painter.drawText(area, flags, prefix);
    area.setLeft(area.left() + metrics.horizontalAdvance(prefix) + PrefixGap);
    if (area.width() > 0)
        painter.drawText(area, flags, withEndEllipsis(metrics, FCaption, area.width()));
}
