// SPDX-License-Identifier: Unlicense
// The placement rules: a window that can be grabbed, and a window beside another.
#include "core/Placement.h"

#include <QRegion>
#include <algorithm>
#include <optional>

namespace {

// The top-left corner that keeps a box of size inside area, as near wanted as can be; a box larger than the area
// keeps its top-left corner on it.
QPoint clampedInto(const QRect& area, const QSize& size, const QPoint& wanted)
{
    const int right = std::max(area.left(), area.right() + 1 - size.width());
    const int bottom = std::max(area.top(), area.bottom() + 1 - size.height());
    return QPoint(std::clamp(wanted.x(), area.left(), right), std::clamp(wanted.y(), area.top(), bottom));
}

// Where a frame at place shows whole: there, where the areas together hold all of it; else the nearest place where
// one area holds it all; else there.
QPoint shownWhole(const QPoint& place, const QSize& frame, const QList<QRect>& areas)
{
    const QRect wanted(place, frame);
    QRegion uncovered(wanted);
    for (const QRect& area : areas)
        uncovered -= area;
    if (uncovered.isEmpty())
        return place;
    std::optional<QPoint> nearest;
    qint64 nearestDistance = 0;
    for (const QRect& area : areas) {
        if (frame.width() > area.width() || frame.height() > area.height())
            continue;
        const QPoint moved = clampedInto(area, frame, place);
        const qint64 dx = qint64(moved.x()) - place.x();
        const qint64 dy = qint64(moved.y()) - place.y();
        const qint64 distance = dx * dx + dy * dy;
        if (!nearest || distance < nearestDistance) {
            nearest = moved;
            nearestDistance = distance;
        }
    }
    return nearest.value_or(place);
}

} // namespace

bool CanBeGrabbed(const QPoint& frameTopLeft, int frameWidth, int captionHeight, const QList<QRect>& areas)
{
    const qint64 left = frameTopLeft.x();
    const qint64 top = frameTopLeft.y();
    return std::any_of(areas.begin(), areas.end(), [&](const QRect& area) {
        const qint64 shared
            = std::min<qint64>(left + frameWidth, qint64(area.x()) + area.width()) - std::max<qint64>(left, area.x());
        return shared >= std::min(GrabWidth, frameWidth) && top >= area.y()
            && top + captionHeight <= qint64(area.y()) + area.height();
    });
}

QPoint OpeningPlace(
    const QPoint& stored, const QPoint& design, const QSize& frame, int captionHeight, const QList<QRect>& areas)
{
    if (CanBeGrabbed(stored, frame.width(), captionHeight, areas))
        return shownWhole(stored, frame, areas);
    if (CanBeGrabbed(design, frame.width(), captionHeight, areas) || areas.isEmpty())
        return shownWhole(design, frame, areas);
    return clampedInto(areas.first(), frame, design);
}

QRect PlaceBeside(const QRect& anchor, const QSize& preferred, const QSize& minimum, const QRect& available, int gap)
{
    // The room on each side of the anchor, in the order they are tried, and where the window stands in each: level
    // with the anchor's top beside it, with its left edge above or below it.
    const int rightOfAnchor = anchor.right() + 1 + gap;
    const int belowAnchor = anchor.bottom() + 1 + gap;
    const struct
    {
        QRect Room;
        QPoint Wanted;
    } sides[] = {
        {QRect(QPoint(rightOfAnchor, available.top()), available.bottomRight()), QPoint(rightOfAnchor, anchor.top())},
        {QRect(available.topLeft(), QPoint(anchor.left() - gap - 1, available.bottom())),
         QPoint(available.left(), anchor.top())},
        {QRect(QPoint(available.left(), belowAnchor), available.bottomRight()), QPoint(anchor.left(), belowAnchor)},
        {QRect(available.topLeft(), QPoint(available.right(), anchor.top() - gap - 1)),
         QPoint(anchor.left(), available.top())},
    };

    std::optional<QRect> roomiest;
    for (const auto& side : sides) {
        if (side.Room.width() < minimum.width() || side.Room.height() < minimum.height())
            continue;
        const QSize size = preferred.boundedTo(side.Room.size());
        // Left of the anchor and above it the window keeps to the anchor's side of the room.
        QPoint wanted = side.Wanted;
        if (&side == &sides[1])
            wanted.setX(side.Room.right() + 1 - size.width());
        if (&side == &sides[3])
            wanted.setY(side.Room.bottom() + 1 - size.height());
        const QRect place(clampedInto(side.Room, size, wanted), size);
        if (size == preferred)
            return place;
        if (!roomiest || qint64(size.width()) * size.height() > qint64(roomiest->width()) * roomiest->height())
            roomiest = place;
    }
    if (roomiest)
        return *roomiest;

    const QSize size = preferred.boundedTo(available.size()).expandedTo(minimum.boundedTo(available.size()));
    const auto covered = [&](const QPoint& place) {
        const QRect overlap = QRect(place, size).intersected(anchor);
        return qint64(overlap.width()) * overlap.height();
    };
    const QList<QPoint> places {
        clampedInto(available, size, QPoint(rightOfAnchor, anchor.top())),
        clampedInto(available, size, QPoint(anchor.left() - gap - size.width(), anchor.top())),
        clampedInto(available, size, QPoint(anchor.left(), belowAnchor)),
        clampedInto(available, size, QPoint(anchor.left(), anchor.top() - gap - size.height())),
    };
    return QRect(*std::min_element(places.begin(), places.end(),
                                   [&](const QPoint& a, const QPoint& b) { return covered(a) < covered(b); }),
                 size);
}
