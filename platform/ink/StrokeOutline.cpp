#include "platform/ink/StrokeOutline.hpp"

#include "platform/ink/StrokePainter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pf::ink {
namespace {

// How far, in device pixels, the flattened curve and the arcs may stray from the true ones.
constexpr qreal Tolerance = 0.2;
// Turns below this keep one offset point per edge (its miter differs from a round join by
// under 1 % of the width); sharper ones get a round join.
constexpr qreal SmoothTurn = 0.26;
// Turning this far within a stretch tighter than the line is wide can wind the inner edge
// back over itself; a disc there keeps every point of the line filled.
constexpr qreal FoldTurn = 2.6;
// Width changes smaller than this many device pixels are drawn as a step in the edge.
constexpr qreal WidthStep = 0.3;
constexpr qreal Pi = std::numbers::pi;

QPointF at(const InkPoint& p) {
    return {p.x, p.y};
}
qreal length(QPointF v) {
    return std::sqrt(v.x() * v.x() + v.y() * v.y());
}
QPointF unit(QPointF v) {
    const qreal l = length(v);
    return l > 0 ? v / l : QPointF(1, 0);
}
// The left normal: the direction turned a quarter towards positive angles.
QPointF normal(QPointF d) {
    return {-d.y(), d.x()};
}
qreal cross(QPointF a, QPointF b) {
    return a.x() * b.y() - a.y() * b.x();
}
QPointF rotated(QPointF v, qreal angle) {
    const qreal c = std::cos(angle), s = std::sin(angle);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

} // namespace

void StrokeOutline::build(const Stroke& stroke, qreal deviceScale, const QRectF& clip) {
    deviceScale_ = deviceScale > 0 ? deviceScale : 1;
    minStep_ = 0.01 / deviceScale_;
    used_ = 0;
    run_.clear();
    const auto& pts = stroke.points;
    const qreal margin = stroke.width / 2 + 1;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Piece i: from the midpoint before point i, bent by it, to the midpoint after it.
        const QPointF c = at(pts[i]);
        const QPointF s = i == 0 ? c : (at(pts[i - 1]) + c) / 2;
        const QPointF e = i + 1 == pts.size() ? c : (c + at(pts[i + 1])) / 2;
        // The curve lies within the triangle of its three points.
        const QRectF box(QPointF(std::min({s.x(), c.x(), e.x()}) - margin,
                                 std::min({s.y(), c.y(), e.y()}) - margin),
                         QPointF(std::max({s.x(), c.x(), e.x()}) + margin,
                                 std::max({s.y(), c.y(), e.y()}) + margin));
        if (!box.intersects(clip)) {
            finishRun();
            continue;
        }
        addPiece(s, c, e, StrokePainter::widthAt(stroke.width, pts[i].pressure) / 2);
    }
    finishRun();
}

void StrokeOutline::addPiece(QPointF start, QPointF control, QPointF end, qreal radius) {
    // A quadratic curve strays from its chords by a quarter of its second difference over
    // the square of their number.
    const qreal bend = length(start - 2 * control + end) * deviceScale_;
    const int steps = std::clamp(int(std::ceil(std::sqrt(bend / (4 * Tolerance)))), 1, 64);
    if (run_.empty())
        addVertex(start, radius);
    for (int j = 1; j <= steps; ++j) {
        const qreal t = qreal(j) / steps, u = 1 - t;
        addVertex(u * u * start + 2 * t * u * control + t * t * end, radius);
    }
}

void StrokeOutline::addVertex(QPointF p, qreal radius) {
    if (!run_.empty() && length(p - run_.back().at) < minStep_) {
        // A point on the last one adds no segment; a lone point takes the widest width.
        if (run_.size() == 1)
            run_[0].radius = std::max(run_[0].radius, radius);
        return;
    }
    run_.push_back({p, radius});
}

void StrokeOutline::sweep(std::vector<QPointF>& out, QPointF centre, qreal radius, QPointF from,
                          qreal angle, bool ends) const {
    const qreal r = radius * deviceScale_;
    const qreal maxStep = r > Tolerance ? 2 * std::acos(1 - Tolerance / r) : Pi / 2;
    const int steps = std::max(ends ? 3 : 1, int(std::ceil(std::abs(angle) / maxStep)));
    const qreal step = angle / steps;
    const qreal c = std::cos(step), s = std::sin(step);
    QPointF v = from;
    if (ends)
        out.push_back(centre + radius * v);
    for (int k = 1; k < steps; ++k) {
        v = {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
        out.push_back(centre + radius * v);
    }
    if (ends)
        out.push_back(centre + radius * rotated(from, angle));
}

void StrokeOutline::widthChange(QPointF p, QPointF d, qreal from, qreal to, qreal side,
                                std::vector<QPointF>& out) const {
    // Where the width changes, the wider of the two round ends shows past the narrower line:
    // the edge follows its circle until it meets the narrower line's edge.
    const QPointF n = side * normal(d);
    const qreal alpha = std::acos(std::min(from, to) / std::max(from, to));
    if (from > to) {
        out.push_back(p + from * n);
        sweep(out, p, from, n, -side * alpha, false);
        out.push_back(p + to * n + std::sqrt(from * from - to * to) * d);
    } else {
        out.push_back(p + from * n - std::sqrt(to * to - from * from) * d);
        sweep(out, p, to, rotated(n, side * alpha), -side * alpha, false);
        out.push_back(p + to * n);
    }
}

void StrokeOutline::join(std::size_t j, qreal& tightTurn) {
    const QPointF p = run_[j].at;
    const QPointF da = unit(p - run_[j - 1].at), db = unit(run_[j + 1].at - p);
    const QPointF na = normal(da), nb = normal(db);
    const qreal ra = run_[j].radius, rb = run_[j + 1].radius;
    const qreal sine = cross(da, db), cosine = QPointF::dotProduct(da, db);
    // Small turns are their sine; only corners need the angle itself.
    const qreal turn = cosine > 0.99 ? sine : std::atan2(sine, cosine);
    const qreal shorter = std::min(length(p - run_[j - 1].at), length(run_[j + 1].at - p));
    if (std::max(ra, rb) * std::abs(turn) > shorter / 2) {
        tightTurn += turn;
    } else {
        tightTurn = 0;
    }
    const bool fold = std::abs(tightTurn) > FoldTurn;
    if (fold)
        tightTurn = 0;

    if (ra != rb && !fold && std::abs(turn) < SmoothTurn) {
        const QPointF d = unit(da + db);
        if (std::abs(ra - rb) * deviceScale_ < WidthStep) {
            // The wider end's round shows less than the tolerance: a step in the edge will do.
            const QPointF n = normal(d);
            left_.insert(left_.end(), {p + ra * n, p + rb * n});
            right_.insert(right_.end(), {p - ra * n, p - rb * n});
            return;
        }
        widthChange(p, d, ra, rb, 1, left_);
        widthChange(p, d, ra, rb, -1, right_);
        return;
    }
    if (ra == rb && !fold && std::abs(turn) < SmoothTurn) {
        // One point per edge where the two segments' edges meet.
        const QPointF n = unit(na + nb);
        const qreal reach = ra / std::max(0.5, QPointF::dotProduct(n, na));
        left_.push_back(p + reach * n);
        right_.push_back(p - reach * n);
        return;
    }
    // A corner: the outer edge goes round the corner on a circle, the inner one crosses over.
    left_.push_back(p + ra * na);
    if (fold || ra != rb) {
        // A full disc, wound as the outline is, fills whatever the crossing edges leave out.
        sweep(left_, p, std::max(ra, rb), na, -2 * Pi, true);
    } else if (turn < 0) {
        sweep(left_, p, ra, na, turn, false);
    }
    left_.push_back(p + rb * nb);
    right_.push_back(p - ra * na);
    if (turn > 0 && ra == rb && !fold)
        sweep(right_, p, ra, -na, turn, false);
    right_.push_back(p - rb * nb);
}

void StrokeOutline::finishRun() {
    if (run_.empty())
        return;
    if (polygons_.size() == used_)
        polygons_.emplace_back();
    QPolygonF& polygon = polygons_[used_++];
    polygon.clear();
    left_.clear();
    right_.clear();
    const std::size_t last = run_.size() - 1;
    if (last == 0) {
        sweep(left_, run_[0].at, run_[0].radius, QPointF(1, 0), -2 * Pi, true);
        for (const QPointF& q : left_)
            polygon.append(q);
        run_.clear();
        return;
    }
    // The left edge forward, round the end, the right edge back, round the start: every
    // part turns the same way, so folds add to the winding instead of cancelling it.
    const QPointF n0 = normal(unit(run_[1].at - run_[0].at));
    const QPointF nEnd = normal(unit(run_[last].at - run_[last - 1].at));
    const qreal r0 = run_[1].radius, rEnd = run_[last].radius;
    left_.push_back(run_[0].at + r0 * n0);
    right_.push_back(run_[0].at - r0 * n0);
    qreal tightTurn = 0;
    for (std::size_t j = 1; j < last; ++j)
        join(j, tightTurn);
    left_.push_back(run_[last].at + rEnd * nEnd);
    right_.push_back(run_[last].at - rEnd * nEnd);

    polygon.reserve(qsizetype(left_.size() + right_.size()) + 16);
    for (const QPointF& q : left_)
        polygon.append(q);
    std::vector<QPointF> cap;
    sweep(cap, run_[last].at, rEnd, nEnd, -Pi, false);
    for (const QPointF& q : cap)
        polygon.append(q);
    for (auto it = right_.rbegin(); it != right_.rend(); ++it)
        polygon.append(*it);
    cap.clear();
    sweep(cap, run_[0].at, r0, -n0, -Pi, false);
    for (const QPointF& q : cap)
        polygon.append(q);
    run_.clear();
}

} // namespace pf::ink
