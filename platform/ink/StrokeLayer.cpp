/*
 * Holds the strokes in a table by id, with two structures derived from it: a grid of their bounds
 * and a tree of their lowest points. Single strokes enter through put() and leave through take(),
 * which keep table, grid, tree, count and top id in step. apply() builds undo and redo from these
 * two. Searches by area begin with the grid's candidates and narrow them by bounds, then by points
 * where the shape matters.
 */
#include "platform/ink/StrokeLayer.hpp"

#include "platform/ink/StrokePainter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pf::ink {
namespace {

constexpr float CoordinateLimit = 1e6f;

float held(float v, float low, float high) {
    // std::clamp would pass a NaN through, so anything not finite becomes the low limit: a NaN
    // pressure turns into 0 and an infinite width into 0.1.
    return std::isfinite(v) ? std::clamp(v, low, high) : low;
}

} // namespace

Stroke StrokeLayer::sanitized(Stroke stroke) {
    // Points with a broken coordinate are dropped before the clamping below, which would otherwise
    // turn them into a line to the far edge of the range.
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
    // The id is used up even if put() ignores an empty stroke; find() then returns null for it.
    const StrokeId id = next_++;
    put(id, std::move(stroke));
    return id;
}

void StrokeLayer::put(StrokeId id, Stroke stroke) {
    if (stroke.points.empty())
        return;
    // A stroke already under this id must go first, or its grid entries would stay behind under
    // the old bounds and count_ would count the slot twice.
    take(id);
    const QRectF bounds = StrokePainter::bounds(stroke);
    const std::size_t slot = id - 1;
    if (slot >= slots_.size())
        slots_.resize(slot + 1);
    slots_[slot] = {std::make_shared<const SealedStroke>(std::move(stroke)), bounds};
    grid_.insert(id, bounds);
    ++count_;
    top_ = std::max(top_, id);
    // A change can bring in an id from outside add(), so the next fresh id is kept above it.
    next_ = std::max(next_, id + 1);
    setBottom(slot, float(bounds.bottom()));
}

void StrokeLayer::take(StrokeId id) {
    const Entry* e = entry(id);
    if (!e)
        return;
    // The grid needs the old bounds, and `e` points into the slot, so this comes before the slot
    // is emptied.
    grid_.remove(id, e->bounds);
    slots_[id - 1] = {};
    --count_;
    setBottom(id - 1, -std::numeric_limits<float>::infinity());
    if (id == top_) {
        // Ids below the top are mostly in use, so this walks only the gap just opened.
        while (top_ > 0 && !slots_[top_ - 1].stroke)
            --top_;
    }
}

void StrokeLayer::setBottom(std::size_t slot, float bottom) {
    std::size_t leaves = bottoms_.size() / 2;
    if (slot >= leaves) {
        // Grown by doubling and rebuilt from the slots: amortised, like the slots.
        leaves = std::max<std::size_t>(64, leaves);
        // put() has already resized slots_ to include `slot`, so the leaves end up covering it:
        // 100 slots give 128 leaves in a tree of 256 nodes.
        while (leaves < slots_.size())
            leaves *= 2;
        bottoms_.assign(2 * leaves, -std::numeric_limits<float>::infinity());
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].stroke)
                bottoms_[leaves + i] = float(slots_[i].bounds.bottom());
        for (std::size_t i = leaves - 1; i > 0; --i)
            bottoms_[i] = std::max(bottoms_[2 * i], bottoms_[2 * i + 1]);
    }
    // Only the path to the root is recomputed. With 64 leaves, slot 5 is node 69, and its change
    // climbs through 34, 17, 8, 4 and 2 to 1.
    std::size_t i = leaves + slot;
    bottoms_[i] = bottom;
    for (i /= 2; i > 0; i /= 2)
        bottoms_[i] = std::max(bottoms_[2 * i], bottoms_[2 * i + 1]);
}

QRectF StrokeLayer::apply(const StrokeChange& change, bool forward) {
    const auto& out = forward ? change.removed : change.added;
    const auto& in = forward ? change.added : change.removed;
    QRectF touched;
    // All strokes go out before any come in: a moved stroke is in both lists under one id, and the
    // other order would remove its new version. Bounds are read before take() and after put(), so
    // the area covers both the old and the new place.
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

// next_ is left alone, so ids handed out before the clear are not given to new strokes.
void StrokeLayer::clear() {
    slots_.clear();
    bottoms_.clear();
    grid_.clear();
    count_ = 0;
    top_ = 0;
}

const StrokeLayer::Entry* StrokeLayer::entry(StrokeId id) const {
    if (id == 0 || id > slots_.size() || !slots_[id - 1].stroke)
        return nullptr;
    return &slots_[id - 1];
}

const Stroke* StrokeLayer::find(StrokeId id) const {
    const Entry* e = entry(id);
    return e ? &e->stroke->stroke() : nullptr;
}

std::shared_ptr<const Stroke> StrokeLayer::share(StrokeId id) const {
    const Entry* e = entry(id);
    // The pointer refers to the plain stroke but shares ownership of the sealed one, so the stroke
    // outlives its removal from the layer while a caller holds it.
    return e ? std::shared_ptr<const Stroke>(e->stroke, &e->stroke->stroke()) : nullptr;
}

const SealedStroke* StrokeLayer::sealed(StrokeId id) const {
    const Entry* e = entry(id);
    return e ? e->stroke.get() : nullptr;
}

QRectF StrokeLayer::bounds(StrokeId id) const {
    const Entry* e = entry(id);
    return e ? e->bounds : QRectF();
}

std::vector<StrokeId> StrokeLayer::ids() const {
    std::vector<StrokeId> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].stroke)
            out.push_back(i + 1);
    return out;
}

std::vector<Stroke> StrokeLayer::strokes() const {
    std::vector<Stroke> out;
    out.reserve(count_);
    for (const Entry& e : slots_)
        if (e.stroke)
            out.push_back(e.stroke->stroke());
    return out;
}

std::vector<StrokeId> StrokeLayer::near(const QRectF& rect) const {
    std::vector<StrokeId> ids = grid_.query(rect);
    // The grid also returns strokes that merely share a cell with `rect`, and the oversized ones
    // wherever they are; their bounds decide.
    std::erase_if(ids, [&](StrokeId id) { return !bounds(id).intersects(rect); });
    return ids;
}

std::vector<StrokeId> StrokeLayer::touching(QPointF point, qreal radius) const {
    // The square around the circle finds the candidates cheaply; only those have their line
    // measured against the point.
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
        // Doubling avoids rounding: of 5 points, 2 inside are too few (4 < 5) and 3 are enough,
        // while of 4 points 2 suffice.
        return inside * 2 < qsizetype(pts.size());
    });
    return ids;
}

std::vector<StrokeId> StrokeLayer::startingBelow(qreal y) const {
    std::vector<StrokeId> out;
    // This checks every slot. A stroke that crosses `y` from above has its top edge over it and is
    // left out.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].stroke && slots_[i].bounds.top() >= y)
            out.push_back(i + 1);
    return out;
}

qreal StrokeLayer::bottom() const {
    // The count guards the read, since bottoms_ is empty before the first stroke and after
    // clear(). Strokes lying wholly above the page's zero line give 0.
    return count_ ? std::max(0.0f, bottoms_[1]) : 0;
}

} // namespace pf::ink
