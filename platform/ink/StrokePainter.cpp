/*
 * Paints strokes by filling their outline and answers area and distance questions from the
 * stroke's raw points. Both drawing calls end in fill(), which rebuilds an outline at the
 * painter's device scale and fills its polygons without a pen; they differ just in the clip they
 * pass. The geometric questions never build the outline, so they cost one pass over the points and
 * may be asked without a painter.
 */
#include "platform/ink/StrokePainter.hpp"

#include "platform/ink/StrokeOutline.hpp"

#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pf::ink {
namespace {

QPointF at(const InkPoint& p) {
    return {p.x, p.y};
}

// Device pixels per page unit of what `painter` draws on.
qreal deviceScale(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    // The determinant is an area factor, so its root is the scale of a length: doubling both axes
    // gives 4, hence 2. A mirroring transform makes it negative, hence the absolute value.
    return std::sqrt(std::abs(t.determinant()));
}

void fill(QPainter& painter, const Stroke& stroke, const QRectF& clip) {
    // Kept between calls so its storage is reused; one per thread, because build() overwrites it.
    thread_local StrokeOutline outline;
    outline.build(stroke, deviceScale(painter), clip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(stroke.color));
    for (std::size_t i = 0; i < outline.count(); ++i) {
        const std::span<const QPointF> polygon = outline.polygon(i);
        painter.drawPolygon(polygon.data(), int(polygon.size()), Qt::WindingFill);
    }
}

qreal distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const qreal len2 = QPointF::dotProduct(ab, ab);
    // Clamping keeps the nearest point on the segment; coincident ends would divide by zero, so
    // they count as the point a.
    const qreal t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

} // namespace

qreal StrokePainter::widthAt(qreal width, qreal pressure) {
    // A light touch still leaves a visible line.
    return width * (0.25 + 0.75 * std::clamp(pressure, 0.0, 1.0));
}

QRectF StrokePainter::bounds(const Stroke& stroke) {
    return piecesBounds(stroke, 0);
}

QRectF StrokePainter::piecesBounds(const Stroke& stroke, std::size_t first) {
    const auto& pts = stroke.points;
    if (first >= pts.size())
        return {};
    // Pieces first.. lie within the hull of the points from first-1 on.
    const std::size_t from = first == 0 ? 0 : first - 1;
    qreal left = pts[from].x, right = left, top = pts[from].y, bottom = top;
    for (std::size_t i = from + 1; i < pts.size(); ++i) {
        left = std::min<qreal>(left, pts[i].x);
        right = std::max<qreal>(right, pts[i].x);
        top = std::min<qreal>(top, pts[i].y);
        bottom = std::max<qreal>(bottom, pts[i].y);
    }
    // Half the nominal width is enough, since widthAt() never exceeds it.
    const qreal m = stroke.width / 2 + 1; // antialiasing spills one unit beyond the line
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-m, -m, m, m);
}

void StrokePainter::draw(QPainter& painter, const Stroke& stroke) {
    constexpr qreal Everywhere = 1e9;
    fill(painter, stroke, QRectF(-Everywhere, -Everywhere, 2 * Everywhere, 2 * Everywhere));
}

void StrokePainter::drawClipped(QPainter& painter, const Stroke& stroke, const QRectF& clip) {
    fill(painter, stroke, clip);
}

// Measures to the straight lines between points, at the nominal width whatever the pressure. A
// single point has no segment and is tested as a dot; an empty stroke touches nothing.
bool StrokePainter::touches(const Stroke& stroke, QPointF point, qreal radius) {
    const auto& pts = stroke.points;
    const qreal reach = radius + stroke.width / 2;
    if (pts.size() == 1)
        return QLineF(point, at(pts[0])).length() <= reach;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        if (distanceToSegment(point, at(pts[i]), at(pts[i + 1])) <= reach)
            return true;
    return false;
}

} // namespace pf::ink
