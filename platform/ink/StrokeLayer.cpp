#include "platform/ink/StrokeLayer.hpp"

#include "platform/ink/StrokePainter.hpp"

#include <algorithm>
#include <cmath>

namespace pf::ink {
namespace {

constexpr float CoordinateLimit = 1e6f;

float held(float v, float low, float high) {
    return std::isfinite(v) ? std::clamp(v, low, high) : low;
}

} // namespace

Stroke StrokeLayer::sanitized(Stroke stroke) {
    std::erase_if(stroke.points,
                  [](const InkPoint& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
    for (auto& p : stroke.points) {
        p.x = held(p.x, -CoordinateLimit, CoordinateLimit);
        p.y = held(p.y, -CoordinateLimit, CoordinateLimit);
        p.pressure = held(p.pressure, 0.0f, 1.0f);
    }
    stroke.width = held(stroke.width, 0.1f, 200.0f);
    return stroke;
}

StrokeId StrokeLayer::add(Stroke stroke) {
    const StrokeId id = next_++;
    put(id, std::move(stroke));
    return id;
}

void StrokeLayer::put(StrokeId id, Stroke stroke) {
    if (stroke.points.empty())
        return;
    take(id);
    Entry entry{std::move(stroke), {}};
    entry.bounds = StrokePainter::bounds(entry.stroke);
    grid_.insert(id, entry.bounds);
    if (bottomKnown_)
        bottom_ = std::max(bottom_, entry.bounds.bottom());
    entries_.emplace(id, std::move(entry));
    next_ = std::max(next_, id + 1);
}

void StrokeLayer::take(StrokeId id) {
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    grid_.remove(id, it->second.bounds);
    if (it->second.bounds.bottom() >= bottom_)
        bottomKnown_ = false;
    entries_.erase(it);
}

QRectF StrokeLayer::apply(const StrokeChange& change, bool forward) {
    const auto& out = forward ? change.removed : change.added;
    const auto& in = forward ? change.added : change.removed;
    QRectF touched;
    for (const auto& [id, stroke] : out) {
        touched |= bounds(id);
        take(id);
    }
    for (const auto& [id, stroke] : in) {
        put(id, stroke);
        touched |= bounds(id);
    }
    return touched;
}

void StrokeLayer::clear() {
    entries_.clear();
    grid_.clear();
    bottom_ = 0;
    bottomKnown_ = true;
}

const Stroke* StrokeLayer::find(StrokeId id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second.stroke;
}

QRectF StrokeLayer::bounds(StrokeId id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? QRectF() : it->second.bounds;
}

std::vector<StrokeId> StrokeLayer::ids() const {
    std::vector<StrokeId> out;
    out.reserve(entries_.size());
    for (const auto& [id, entry] : entries_)
        out.push_back(id);
    return out;
}

std::vector<Stroke> StrokeLayer::strokes() const {
    std::vector<Stroke> out;
    out.reserve(entries_.size());
    for (const auto& [id, entry] : entries_)
        out.push_back(entry.stroke);
    return out;
}

std::vector<StrokeId> StrokeLayer::near(const QRectF& rect) const {
    std::vector<StrokeId> ids = grid_.query(rect);
    std::erase_if(ids, [&](StrokeId id) { return !bounds(id).intersects(rect); });
    return ids;
}

std::vector<StrokeId> StrokeLayer::touching(QPointF point, qreal radius) const {
    std::vector<StrokeId> ids =
        near(QRectF(point - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)));
    std::erase_if(ids,
                  [&](StrokeId id) { return !StrokePainter::touches(*find(id), point, radius); });
    return ids;
}

std::vector<StrokeId> StrokeLayer::enclosedBy(const QPolygonF& lasso) const {
    std::vector<StrokeId> ids = near(lasso.boundingRect());
    std::erase_if(ids, [&](StrokeId id) {
        const auto& pts = find(id)->points;
        const auto inside = std::count_if(pts.begin(), pts.end(), [&](const InkPoint& p) {
            return lasso.containsPoint(QPointF(p.x, p.y), Qt::OddEvenFill);
        });
        return inside * 2 < qsizetype(pts.size());
    });
    return ids;
}

std::vector<StrokeId> StrokeLayer::startingBelow(qreal y) const {
    std::vector<StrokeId> out;
    for (const auto& [id, entry] : entries_)
        if (entry.bounds.top() >= y)
            out.push_back(id);
    return out;
}

qreal StrokeLayer::bottom() const {
    if (!bottomKnown_) {
        bottom_ = 0;
        for (const auto& [id, entry] : entries_)
            bottom_ = std::max(bottom_, entry.bounds.bottom());
        bottomKnown_ = true;
    }
    return bottom_;
}

} // namespace pf::ink
