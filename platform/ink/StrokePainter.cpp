#include "platform/ink/StrokePainter.hpp"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace pf::ink {
namespace {

QPointF at(const InkPoint& p) {
    return {p.x, p.y};
}

bool uniformPressure(const Stroke& stroke) {
    return std::all_of(stroke.points.begin(), stroke.points.end(),
                       [&](const InkPoint& p) { return p.pressure == stroke.points[0].pressure; });
}

QPen penFor(const Stroke& stroke, qreal width) {
    return QPen(QColor::fromRgba(stroke.color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

qreal distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const qreal len2 = QPointF::dotProduct(ab, ab);
    const qreal t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

} // namespace

qreal StrokePainter::widthAt(qreal width, qreal pressure) {
    // A light touch still leaves a visible line.
    return width * (0.25 + 0.75 * std::clamp(pressure, 0.0, 1.0));
}

StrokePainter::Piece StrokePainter::piece(const Stroke& stroke, std::size_t i) {
    const auto& pts = stroke.points;
    const QPointF c = at(pts[i]);
    const QPointF s = i == 0 ? c : (at(pts[i - 1]) + c) / 2;
    const QPointF e = i + 1 == pts.size() ? c : (c + at(pts[i + 1])) / 2;
    return {s, c, e, widthAt(stroke.width, pts[i].pressure)};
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
    const qreal m = stroke.width / 2 + 1; // antialiasing spills one unit beyond the line
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-m, -m, m, m);
}

void StrokePainter::drawPiece(QPainter& painter, const Stroke& stroke, const Piece& p) {
    QPainterPath path(p.start);
    path.quadTo(p.control, p.end);
    painter.setPen(penFor(stroke, p.width));
    if (p.start == p.end)
        painter.drawPoint(p.start);
    else
        painter.drawPath(path);
}

void StrokePainter::draw(QPainter& painter, const Stroke& stroke) {
    const auto& pts = stroke.points;
    if (pts.empty())
        return;
    painter.setBrush(Qt::NoBrush);
    if (pts.size() == 1 || !uniformPressure(stroke)) {
        for (std::size_t i = 0; i < pts.size(); ++i)
            drawPiece(painter, stroke, piece(stroke, i));
        return;
    }
    // One path for a steady width: the same curve as the pieces, with proper joins.
    QPainterPath path(at(pts[0]));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Piece p = piece(stroke, i);
        path.quadTo(p.control, p.end);
    }
    painter.setPen(penFor(stroke, widthAt(stroke.width, pts[0].pressure)));
    painter.drawPath(path);
}

void StrokePainter::drawClipped(QPainter& painter, const Stroke& stroke, const QRectF& clip) {
    painter.setBrush(Qt::NoBrush);
    const qreal m = stroke.width / 2 + 1;
    for (std::size_t i = 0; i < stroke.points.size(); ++i) {
        const Piece p = piece(stroke, i);
        const QRectF box =
            QRectF(p.start, p.end).normalized().united(QRectF(p.control, QSizeF(0, 0)));
        if (box.adjusted(-m, -m, m, m).intersects(clip))
            drawPiece(painter, stroke, p);
    }
}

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
