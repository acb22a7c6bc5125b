/*
 * Keeps the page's ink as tiles numbered from the page's origin and brings them up to date while
 * painting. Changes only mark tiles dirty, or draw a new top stroke straight onto them; paint()
 * then calls schedule(), which draws light tiles at once and sends heavy ones to the pool, and
 * blits whatever images exist. A finished job returns through the event loop to finished(), which
 * stores the image and asks for a repaint. `tiles_` is touched only on the cache's own thread, and
 * the epoch number tells jobs whose tiles were dropped from current ones.
 */
#include "platform/ink/InkCache.hpp"

#include "platform/ink/CoverageMask.hpp"
#include "platform/ink/StrokeOutline.hpp"
#include "platform/ink/StrokePainter.hpp"

#include <QPainter>
#include <QThread>
#include <cmath>
#include <cstring>
#include <sys/resource.h>

namespace pf::ink {
namespace {

constexpr int T = InkCache::TileSize;
// The most strokes one paint gathers for the tiles it hands out (a few milliseconds' work);
// counted rather than timed, so that what one paint shows never depends on the machine's load.
constexpr std::size_t GatherStrokes = 20000;

// Rounds down rather than towards zero, so pixel -1 falls in tile -1 and not in tile 0.
int tileIndex(qreal devicePixel) {
    // Page coordinates are held within +-1e6 units, so tile numbers fit an int at any zoom.
    return int(std::floor(std::clamp(devicePixel / T, -1e9, 1e9)));
}

// Both corners of the result are inclusive. The far edges are nudged inwards, so pixels 0 to 128
// give tile 0 alone; an empty area gives a null range, over which the callers' loops do not run.
QRect tileRange(const QRectF& device) {
    if (device.isEmpty())
        return {};
    return QRect(QPoint(tileIndex(device.left()), tileIndex(device.top())),
                 QPoint(tileIndex(std::nextafter(device.right(), device.left())),
                        tileIndex(std::nextafter(device.bottom(), device.top()))));
}

// On Linux a nice value belongs to one thread: the pool's threads give way to the window's.
void lowerThreadPriority() {
    // Being thread_local, this makes the system call once per pool thread; 0 names the calling
    // thread.
    thread_local const bool lowered = ::setpriority(PRIO_PROCESS, 0, 5) == 0;
    Q_UNUSED(lowered);
}

} // namespace

InkCache::InkCache() {
    // A thread for every core: the pool's threads give way to the window's (their priority
    // is lowered), which is idle while it waits for tiles.
    pool_.setMaxThreadCount(QThread::idealThreadCount());
}

InkCache::~InkCache() {
    // Work not begun is dropped, work under way stops early; the pool then waits for it.
    pool_.clear();
    ++*epoch_;
    // Jobs capture this cache and post to `receiver_`, so they must end before the members are
    // destroyed.
    pool_.waitForDone();
}

void InkCache::setGeometry(QSize viewportSize, qreal devicePixelRatio, qreal scale,
                           QPointF scroll) {
    // Scrolling and resizing keep the tiles, as neither changes the device pixels a tile stands
    // for; a new scale or ratio changes them all.
    if (devicePixelRatio != dpr_ || scale != scale_) {
        invalidateAll();
        dpr_ = devicePixelRatio;
        scale_ = scale;
    }
    size_ = viewportSize;
    scrollX_ = scroll.x();
    scrollY_ = scroll.y();
}

void InkCache::invalidateAll() {
    // Jobs carry the epoch they were started in, so raising it makes those still out give up or
    // have their image thrown away.
    ++*epoch_;
    tiles_.clear();
}

void InkCache::invalidate(const QRectF& pageRect) {
    if (pageRect.isEmpty())
        return;
    const qreal ds = scale_ * dpr_;
    const QRectF device(pageRect.topLeft() * ds, pageRect.size() * ds);
    const QRect range = tileRange(device);
    const QRect pixels = device.toAlignedRect().adjusted(-1, -1, 1, 1);
    for (int ty = range.top(); ty <= range.bottom(); ++ty) {
        for (int tx = range.left(); tx <= range.right(); ++tx) {
            // A tile that does not exist needs no mark: schedule() creates it wholly dirty.
            auto it = tiles_.find(key(tx, ty));
            if (it != tiles_.end())
                it->second.dirty |= pixels.translated(-tx * T, -ty * T) & QRect(0, 0, T, T);
        }
    }
}

// Blending onto ready tiles spares redrawing the strokes below, which gives the right picture only
// if the stroke lies above all of them.
void InkCache::addOnTop(const Stroke& stroke) {
    const QRectF bounds = StrokePainter::bounds(stroke);
    const qreal ds = scale_ * dpr_;
    const QRect range = tileRange(QRectF(bounds.topLeft() * ds, bounds.size() * ds));
    for (int ty = range.top(); ty <= range.bottom(); ++ty) {
        for (int tx = range.left(); tx <= range.right(); ++tx) {
            auto it = tiles_.find(key(tx, ty));
            if (it == tiles_.end())
                continue;
            Tile& tile = it->second;
            // finished() will replace a busy tile's image, so ink blended onto it now would be
            // lost; the mark has that part drawn again afterwards.
            if (tile.busy || tile.image.isNull()) {
                // Its ink is being drawn from the layer, which holds the stroke already.
                tile.dirty |= QRect(0, 0, T, T) & QRectF(bounds.topLeft() * ds, bounds.size() * ds)
                                                      .toAlignedRect()
                                                      .adjusted(-1, -1, 1, 1)
                                                      .translated(-tx * T, -ty * T);
                continue;
            }
            // Where the tile is still dirty, drawTile() later clears that part first, so the
            // stroke is not blended twice.
            drawStroke(tile.image, QPoint(tx * T, ty * T), ds, QRect(0, 0, T, T), stroke);
        }
    }
}

QRect InkCache::visibleTiles() const {
    return tileRange(
        QRectF(scrollX_ * dpr_, scrollY_ * dpr_, size_.width() * dpr_, size_.height() * dpr_));
}

// With two device pixels a page unit, the whole of tile (1, 0) starts at device pixel 128 and so
// covers page units 64 to 128 across.
QRectF InkCache::pageRectOf(Key k, const QRect& local) const {
    const QPoint t = tileOf(k);
    const qreal ds = scale_ * dpr_;
    const QRectF device = QRectF(local).translated(t.x() * T, t.y() * T);
    return {device.topLeft() / ds, device.size() / ds};
}

// At a ratio of 2 and a scroll of 100, tile column 3 starts at 384 / 2 - 100 = 92. Rounding
// outwards keeps partly covered viewport pixels in the repaint.
QRect InkCache::viewportRectOf(Key k) const {
    const QPoint t = tileOf(k);
    return QRectF(t.x() * T / dpr_ - scrollX_, t.y() * T / dpr_ - scrollY_, T / dpr_, T / dpr_)
        .toAlignedRect();
}

void InkCache::drawStroke(QImage& image, QPoint origin, qreal deviceScale, const QRect& clip,
                          const Stroke& stroke) {
    // Each thread has its own outline and mask, reused from stroke to stroke without locking; this
    // works because fillInto() leaves the mask empty.
    thread_local StrokeOutline outline;
    thread_local CoverageMask mask(QSize(T, T));
    const QRectF device = QRectF(clip).translated(origin);
    outline.build(stroke, deviceScale,
                  QRectF(device.topLeft() / deviceScale, device.size() / deviceScale));
    // Moves the tile's corner to pixel (0, 0) of the mask.
    const QPointF offset = -QPointF(origin);
    for (std::size_t i = 0; i < outline.count(); ++i)
        mask.add(outline.polygon(i), deviceScale, offset);
    // One fill for all the pieces keeps a translucent stroke from darkening where its own pieces
    // overlap.
    mask.fillInto(image, qPremultiply(stroke.color), clip);
}

void InkCache::drawTile(QImage& image, QPoint origin, qreal deviceScale, const QRegion& dirty,
                        const std::vector<std::shared_ptr<const Stroke>>& strokes) {
    // The dirty part is drawn as its bounding rectangle, which the strokes were chosen for.
    const QRect clip = dirty.boundingRect() & QRect(0, 0, T, T);
    if (image.isNull()) {
        image = QImage(T, T, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else {
        // The old ink goes first, or strokes drawn again would blend over themselves. A pixel
        // takes 4 bytes.
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            std::memset(image.scanLine(y) + clip.left() * 4, 0, std::size_t(clip.width()) * 4);
    }
    for (const auto& stroke : strokes)
        drawStroke(image, origin, deviceScale, clip, *stroke);
}

void InkCache::drawAll(QImage& image, qreal deviceScale, const StrokeLayer& layer) {
    // Rounds up, so 300 pixels take (300 + 127) / 128 = 3 columns, the last one partly outside the
    // image.
    const int columns = (image.width() + T - 1) / T;
    const int rows = (image.height() + T - 1) / T;
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    // A band of tile rows at a time keeps every thread busy without holding a second copy
    // of a large image.
    const int bandRows = std::max(1, 4 * pool.maxThreadCount() / std::max(1, columns));
    std::vector<QImage> tiles;
    for (int top = 0; top < rows; top += bandRows) {
        const int bottom = std::min(rows, top + bandRows);
        // Every tile starts null, and one without strokes stays so and is skipped below. The
        // vector must keep its size until the jobs end, as they hold pointers into it.
        tiles.assign(std::size_t((bottom - top) * columns), QImage());
        for (int ty = top; ty < bottom; ++ty) {
            for (int tx = 0; tx < columns; ++tx) {
                const QPoint origin(tx * T, ty * T);
                const QRectF page(QPointF(origin) / deviceScale, QSizeF(T, T) / deviceScale);
                auto strokes = strokesIn(layer, page, {});
                if (strokes.empty())
                    continue;
                QImage* tile = &tiles[std::size_t((ty - top) * columns + tx)];
                pool.start([tile, origin, deviceScale, strokes = std::move(strokes)] {
                    drawTile(*tile, origin, deviceScale, QRect(0, 0, T, T), strokes);
                });
            }
        }
        // Jobs write only to their own tile; waiting here makes all of them complete before they
        // are read.
        pool.waitForDone();
        QPainter painter(&image);
        for (int ty = top; ty < bottom; ++ty)
            for (int tx = 0; tx < columns; ++tx)
                if (const QImage& tile = tiles[std::size_t((ty - top) * columns + tx)];
                    !tile.isNull())
                    painter.drawImage(QPoint(tx * T, ty * T), tile);
    }
}

// The order of near() is kept, since later strokes cover earlier ones. Shared ownership keeps a
// stroke alive for a job even if the layer drops it meanwhile.
std::vector<std::shared_ptr<const Stroke>> InkCache::strokesIn(const StrokeLayer& layer,
                                                               const QRectF& area,
                                                               const std::set<StrokeId>& hidden) {
    std::vector<std::shared_ptr<const Stroke>> strokes;
    for (StrokeId id : layer.near(area))
        if (!hidden.count(id))
            strokes.push_back(layer.share(id));
    return strokes;
}

void InkCache::drawStrokes(QPainter& painter,
                           const std::vector<std::shared_ptr<const Stroke>>& strokes,
                           const QRectF& clip) {
    for (const auto& stroke : strokes)
        StrokePainter::drawClipped(painter, *stroke, clip);
}

void InkCache::schedule(const StrokeLayer& layer, const std::set<StrokeId>& hidden) {
    const QRect range = visibleTiles();
    const qreal ds = scale_ * dpr_;
    const int epoch = *epoch_;
    // The point budget covers the whole call, not each tile: with 4000, a tile of 3000 points is
    // drawn now, the next of 2000 goes to the pool, and one of 800 after it still fits.
    std::size_t immediateLeft = immediatePoints_;
    std::size_t gathered = 0;
    for (int ty = range.top(); ty <= range.bottom(); ++ty) {
        for (int tx = range.left(); tx <= range.right(); ++tx) {
            // Tested before a tile is gathered, so each call gets through at least one tile that
            // needs drawing. A stroke counts once for each tile it crosses.
            if (gathered > GatherStrokes) {
                // Handing out many tiles takes a while: the rest wait for the next turn of
                // the event loop, which the window may use first.
                if (!resumePosted_) {
                    // The flag keeps repeated paints from queueing more than one wake-up.
                    resumePosted_ = true;
                    QMetaObject::invokeMethod(
                        &receiver_,
                        [this] {
                            // Cleared before the callback, so that a repaint made inside it can
                            // post the next wake-up.
                            resumePosted_ = false;
                            if (shown_)
                                shown_(QRect(QPoint(0, 0), size_));
                        },
                        Qt::QueuedConnection);
                }
                return;
            }
            const Key k = key(tx, ty);
            auto [it, added] = tiles_.try_emplace(k);
            Tile& tile = it->second;
            if (added)
                tile.dirty = QRect(0, 0, T, T);
            // A busy tile keeps its new dirt until its job returns, so no two jobs draw the same
            // tile.
            if (tile.busy || tile.dirty.isEmpty())
                continue;
            std::vector<std::shared_ptr<const Stroke>> strokes =
                strokesIn(layer, pageRectOf(k, tile.dirty.boundingRect()), hidden);
            std::size_t points = 0;
            gathered += strokes.size();
            for (const auto& stroke : strokes)
                points += stroke->points.size();
            // Taken out before drawing starts: changes that arrive while a job runs then collect
            // as fresh dirt instead of being wiped when it ends.
            const QRegion dirty = std::exchange(tile.dirty, QRegion());
            const QPoint origin(tx * T, ty * T);
            if (points <= immediateLeft) {
                immediateLeft -= points;
                drawTile(tile.image, origin, ds, dirty, strokes);
                continue;
            }
            tile.busy = true;
            // The image copy shares its pixels until the job writes to it, so the window goes on
            // showing the old ink meanwhile. The epoch counter is captured as a shared pointer.
            pool_.start([this, k, epoch, epochs = epoch_, image = tile.image, origin, ds, dirty,
                         strokes = std::move(strokes)]() mutable {
                // The tile was dropped along with its epoch, so there is no busy flag to reset.
                if (*epochs != epoch)
                    return;
                lowerThreadPriority();
                drawTile(image, origin, ds, dirty, strokes);
                QMetaObject::invokeMethod(
                    &receiver_,
                    [this, k, epoch, image = std::move(image)]() mutable {
                        finished(k, epoch, std::move(image));
                    },
                    Qt::QueuedConnection);
            });
        }
    }
}

void InkCache::finished(Key k, int epoch, QImage image) {
    // Checked again, as the tiles may have been dropped after the job began or while its result
    // was queued.
    if (epoch != *epoch_)
        return;
    auto it = tiles_.find(k);
    if (it == tiles_.end())
        return;
    it->second.image = std::move(image);
    // Freed before the callback, so a repaint can schedule whatever became dirty in the meantime.
    it->second.busy = false;
    if (shown_)
        shown_(viewportRectOf(k));
}

void InkCache::dropFarTiles() {
    // Tiles within a screen above or below stay for scrolling back; others go.
    const QRect range = visibleTiles();
    // Visible rows 10 to 15 keep rows 4 to 21; columns get no such margin.
    const QRect kept = range.adjusted(0, -range.height(), 0, range.height());
    std::erase_if(tiles_, [&](const auto& entry) {
        // A busy tile stays: were it erased and created anew, the older job's image would land in
        // it under the same epoch.
        return !entry.second.busy && !kept.contains(tileOf(entry.first));
    });
}

bool InkCache::isRendering() const {
    const QRect range = visibleTiles();
    for (int ty = range.top(); ty <= range.bottom(); ++ty) {
        for (int tx = range.left(); tx <= range.right(); ++tx) {
            auto it = tiles_.find(key(tx, ty));
            // A visible tile that does not exist yet counts as waiting to be drawn.
            if (it == tiles_.end() || it->second.busy || !it->second.dirty.isEmpty())
                return true;
        }
    }
    return false;
}

void InkCache::paint(QPainter& painter, const QRect& exposed, const StrokeLayer& layer,
                     const std::set<StrokeId>& hidden) {
    if (size_.isEmpty())
        return;
    // Comes before the blit, so tiles drawn at once show in this same paint.
    schedule(layer, hidden);
    // Tiles are blitted in device pixels, one to one.
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr_, 1 / dpr_));
    const QRect range =
        tileRange(QRectF((exposed.x() + scrollX_) * dpr_, (exposed.y() + scrollY_) * dpr_,
                         exposed.width() * dpr_, exposed.height() * dpr_));
    // Whole device pixels keep the blit free of resampling: a scroll of 10.3 at a ratio of 1.5 is
    // 15.45 and becomes 15.
    const qreal scrolledX = std::round(scrollX_ * dpr_);
    const qreal scrolled = std::round(scrollY_ * dpr_);
    for (int ty = range.top(); ty <= range.bottom(); ++ty) {
        for (int tx = range.left(); tx <= range.right(); ++tx) {
            auto it = tiles_.find(key(tx, ty));
            // A tile still waiting for its first image is left out, and what lies beneath shows
            // through.
            if (it != tiles_.end() && !it->second.image.isNull())
                painter.drawImage(QPointF(tx * T - scrolledX, ty * T - scrolled), it->second.image);
        }
    }
    painter.restore();
    dropFarTiles();
}

} // namespace pf::ink
