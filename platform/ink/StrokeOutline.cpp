#include "platform/ink/StrokeOutline.hpp"

#include "platform/ink/StrokePainter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pf::ink {
namespace {

// How far, in device pixels, the flattened curve and the arcs may stray from the true ones.
constexpr qreal Tolerance = 0.2;
// Where the width changes by more than the blend below, turns under 0.26 (whose cosine
// this is) follow the wider end's circle on each side; sharper ones get a disc.
constexpr qreal SmoothCosine = 0.966;
// Width changes smaller than this many device pixels pass from one width to the other along
// the edge: half of it, the most the edge then strays from the round ends, is the tolerance.
constexpr qreal WidthBlend = 2 * Tolerance;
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
    leastCosineRadius_ = -1;
    points_.clear();
    ends_.clear();
    run_.clear();
    const auto& pts = stroke.points;
    if (pts.empty())
        return;
    const qreal margin = stroke.width / 2 + 1;
    const qreal left = clip.left() - margin, right = clip.right() + margin;
    const qreal top = clip.top() - margin, bottom = clip.bottom() + margin;
    // Which sides of the clip, widened by the margin, a point lies beyond.
    auto beyond = [&](qreal x, qreal y) {
        return int(x < left) | int(x > right) << 1 | int(y < top) << 2 | int(y > bottom) << 3;
    };
    // Piece i runs from the midpoint before point i, bent by it, to the midpoint after it,
    // within the triangle of the three: it misses the clip when all three lie beyond one of
    // its sides, and before that, when points i - 1, i and i + 1 do (a cheap first look that
    // passes over long stretches of a stroke elsewhere).
    const std::size_t n = pts.size();
    int before = beyond(pts[0].x, pts[0].y), here = before;
    for (std::size_t i = 0; i < n; ++i) {
        const int after = i + 1 < n ? beyond(pts[i + 1].x, pts[i + 1].y) : here;
        const int far = before & here & after;
        before = here;
        here = after;
        if (far) {
            finishRun();
            continue;
        }
        const QPointF c = at(pts[i]);
        const QPointF s = i == 0 ? c : (at(pts[i - 1]) + c) / 2;
        const QPointF e = i + 1 == n ? c : (c + at(pts[i + 1])) / 2;
        if (beyond(s.x(), s.y()) & beyond(c.x(), c.y()) & beyond(e.x(), e.y())) {
            finishRun();
            continue;
        }
        addPiece(s, c, e, StrokePainter::widthAt(stroke.width, pts[i].pressure) / 2);
    }
    finishRun();
}

std::span<const QPointF> StrokeOutline::polygon(std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends_[i - 1];
    return {points_.data() + from, ends_[i] - from};
}

void StrokeOutline::addPiece(const QPointF& start, const QPointF& control, const QPointF& end,
                             qreal radius) {
    // A quadratic curve strays from its chords by a quarter of its second difference over
    // the square of their number: the fewest chords that keep within the tolerance.
    const QPointF second = (start - 2 * control + end) * deviceScale_;
    const qreal bend2 = QPointF::dotProduct(second, second);
    constexpr qreal Limit = 4 * Tolerance;
    int steps = 1;
    while (steps < 4 && Limit * Limit * steps * steps * steps * steps < bend2)
        ++steps;
    if (steps == 4)
        steps = std::clamp(int(std::ceil(std::sqrt(std::sqrt(bend2) / Limit))), 4, 64);
    if (run_.empty())
        addVertex(start, radius);
    for (int j = 1; j <= steps; ++j) {
        const qreal t = qreal(j) / steps, u = 1 - t;
        addVertex(u * u * start + 2 * t * u * control + t * t * end, radius);
    }
}

void StrokeOutline::addVertex(const QPointF& p, qreal radius) {
    if (!run_.empty()) {
        const QPointF step = p - run_.back().at;
        if (QPointF::dotProduct(step, step) < minStep_ * minStep_) {
            // A point on the last one adds no segment; a lone point takes the widest width.
            if (run_.size() == 1)
                run_[0].radius = std::max(run_[0].radius, radius);
            return;
        }
    }
    run_.push_back({p, radius});
}

void StrokeOutline::sweep(std::vector<QPointF>& out, const QPointF& centre, qreal radius,
                          const QPointF& from, qreal angle, bool ends) const {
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

void StrokeOutline::widthChange(const QPointF& p, const QPointF& d, qreal from, qreal to,
                                qreal side, std::vector<QPointF>& out) const {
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

void StrokeOutline::join(std::size_t j) {
    const QPointF p = run_[j].at;
    const QPointF da = segments_[j - 1].direction, db = segments_[j].direction;
    const qreal lengthA = segments_[j - 1].length, lengthB = segments_[j].length;
    const QPointF na = normal(da), nb = normal(db);
    const qreal ra = run_[j].radius, rb = run_[j + 1].radius;
    const qreal sine = cross(da, db), cosine = QPointF::dotProduct(da, db);
    if (std::abs(ra - rb) * deviceScale_ < WidthBlend) {
        // The wider end's round would show less than the tolerance past a line whose width
        // passes from one to the other here.
        evenJoin(p, na, nb, (ra + rb) / 2, sine, cosine, lengthA, lengthB);
        return;
    }
    const qreal wider = std::max(ra, rb);
    const int inner = sine > 0 ? Left : Right;
    // How far before and after the point the inner edges cross.
    const qreal crossing = wider * std::sqrt((1 - cosine) / (1 + cosine));
    if (cosine > SmoothCosine && crossing <= lengthA - taken_[inner] && crossing <= lengthB) {
        const QPointF d = unit(da + db);
        widthChange(p, d, ra, rb, 1, points_);
        widthChange(p, d, ra, rb, -1, right_);
        taken_[Left] = taken_[Right] = wider;
        return;
    }
    // A corner that changes width: a disc of the wider end on one side, wound as the
    // outline is, and the other side through the point itself, so that no part of the
    // outline winds against the rest wherever the edges cross.
    points_.push_back(p + ra * na);
    sweep(points_, p, wider, na, -2 * Pi, true);
    points_.push_back(p + rb * nb);
    right_.insert(right_.end(), {p - ra * na, p, p - rb * nb});
    taken_[Left] = taken_[Right] = 0;
}

void StrokeOutline::evenJoin(const QPointF& p, const QPointF& na, const QPointF& nb, qreal r,
                             qreal sine, qreal cosine, qreal lengthA, qreal lengthB) {
    // Turning left, the left edge is the inner one.
    const int inner = sine > 0 ? Left : Right, outer = 1 - inner;
    const qreal innerSide = inner == Left ? 1 : -1;
    // On each side the two segments' edges meet on the bisector of the normals, r / cos of
    // half the turn from the point, which is r (na + nb) / (1 + cosine); that is r tan of
    // half the turn, `cut`, before and after the point along the segments.
    const bool meet = cosine > -0.99;
    const qreal reach = meet ? r / (1 + cosine) : 0;
    const QPointF miter = reach * (na + nb);
    const qreal cut = meet ? std::abs(sine) * reach : lengthA + lengthB;

    // The inner side: one point where the edges meet, while it leaves the edge's points in
    // order (after the last join's point on that side, before the next segment's end). Else
    // the edge passes through the point itself, which winds no part of the outline backwards
    // however tight the turn.
    std::vector<QPointF>& in = inner == Left ? points_ : right_;
    if (cut <= lengthA - taken_[inner] && cut <= lengthB) {
        in.push_back(p + innerSide * miter);
        taken_[inner] = cut;
    } else {
        in.insert(in.end(), {p + innerSide * r * na, p, p + innerSide * r * nb});
        taken_[inner] = 0;
    }
    std::vector<QPointF>& out = inner == Left ? right_ : points_;
    if (meet && (1 + cosine) / 2 >= leastCosine2(r)) {
        // The outer edges meet within the tolerance of the round.
        out.push_back(p - innerSide * miter);
        taken_[outer] = -cut;
        return;
    }
    taken_[outer] = -roundCorner(out, p, -innerSide * na, -innerSide * nb, r, sine, cosine);
}

qreal StrokeOutline::leastCosine2(qreal r) {
    // The edges of a polygon round a circle of radius r, whose corners stand off it by at most
    // the tolerance, turn by at most twice the angle whose cosine is r / (r + Tolerance), in
    // device pixels; and by at most 120 degrees. Squared, for this radius and the last.
    if (r != leastCosineRadius_) {
        const qreal rd = r * deviceScale_;
        const qreal c = std::max(rd / (rd + Tolerance), 0.5);
        leastCosineRadius_ = r;
        leastCosine2_ = c * c;
    }
    return leastCosine2_;
}

qreal StrokeOutline::roundCorner(std::vector<QPointF>& out, const QPointF& p, const QPointF& from,
                                 const QPointF& to, qreal r, qreal sine, qreal cosine) {
    // The arc from `from` to `to` by points whose edges touch it, turning by equal steps.
    const qreal leastCosine = std::sqrt(leastCosine2(r));
    const qreal halfCosine = std::sqrt(std::max(0.0, (1 + cosine) / 2));
    const qreal quarterCosine = std::sqrt((1 + halfCosine) / 2);
    if (quarterCosine >= leastCosine) {
        // Two points; half way round, a turn right back goes round the way its sign says.
        const QPointF middle =
            halfCosine > 1e-6 ? (from + to) / (2 * halfCosine) : (sine > 0 ? 1 : -1) * normal(from);
        const qreal reach = r / (2 * quarterCosine * quarterCosine);
        out.push_back(p + reach * (from + middle));
        out.push_back(p + reach * (middle + to));
        return r * std::sqrt((1 - halfCosine) / 2) / quarterCosine;
    }
    const qreal halfSine = std::sqrt(std::max(0.0, (1 - cosine) / 2));
    const qreal angle = 2 * std::atan2(halfSine, halfCosine);
    const int steps = int(std::ceil(angle / (2 * std::acos(leastCosine))));
    const qreal step = (sine > 0 ? angle : -angle) / steps;
    const qreal c = std::cos(step), s = std::sin(step);
    const qreal reach = r / std::cos(step / 2);
    QPointF v = rotated(from, step / 2);
    for (int k = 0; k < steps; ++k) {
        out.push_back(p + reach * v);
        v = {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
    }
    return r * std::tan(std::abs(step) / 2);
}

void StrokeOutline::finishRun() {
    if (run_.empty())
        return;
    const std::size_t last = run_.size() - 1;
    if (last == 0) {
        sweep(points_, run_[0].at, run_[0].radius, QPointF(1, 0), -2 * Pi, true);
        ends_.push_back(points_.size());
        run_.clear();
        return;
    }
    segments_.resize(last);
    for (std::size_t j = 0; j < last; ++j) {
        const QPointF v = run_[j + 1].at - run_[j].at;
        const qreal l = length(v);
        segments_[j] = {v / l, l};
    }
    // The left edge forward, round the end, the right edge back, round the start: every
    // part turns the same way, so where parts overlap their windings add up.
    right_.clear();
    const QPointF n0 = normal(segments_[0].direction);
    const QPointF nEnd = normal(segments_[last - 1].direction);
    const qreal r0 = run_[1].radius, rEnd = run_[last].radius;
    points_.push_back(run_[0].at + r0 * n0);
    right_.push_back(run_[0].at - r0 * n0);
    taken_[Left] = taken_[Right] = 0;
    for (std::size_t j = 1; j < last; ++j)
        join(j);
    points_.push_back(run_[last].at + rEnd * nEnd);
    right_.push_back(run_[last].at - rEnd * nEnd);
    sweep(points_, run_[last].at, rEnd, nEnd, -Pi, false);
    points_.insert(points_.end(), right_.rbegin(), right_.rend());
    sweep(points_, run_[0].at, r0, -n0, -Pi, false);
    ends_.push_back(points_.size());
    run_.clear();
}

} // namespace pf::ink
