#pragma once

#include "platform/ink/StrokeLayer.hpp"

#include <QImage>
#include <QObject>
#include <QRegion>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

class QPainter;

namespace pf::ink {

/// The finished ink of the page, drawn into square tiles of device pixels at the current zoom
/// and device pixel ratio and redrawn only where strokes changed; scrolling reuses them.
///
/// Tiles that hold a lot of ink are drawn on a pool of threads and shown as each finishes, so
/// the window never waits for dense ink: until then the page shows without that tile's ink.
/// Light tiles are drawn at once, on the calling thread.
class InkCache {
public:
    /// Tiles are this many device pixels square.
    static constexpr int TileSize = 128;
    /// Tiles whose strokes hold at most this many points in all are drawn at once.
    static constexpr std::size_t DefaultImmediatePoints = 4000;

    InkCache();
    ~InkCache();
    InkCache(const InkCache&) = delete;
    InkCache& operator=(const InkCache&) = delete;

    /// Places the cache over the viewport, scrolled by `scroll` (viewport pixels); a new zoom
    /// or device pixel ratio drops the tiles.
    void setGeometry(QSize viewportSize, qreal devicePixelRatio, qreal scale, QPointF scroll);
    void invalidate(const QRectF& pageRect);
    /// Drops every tile: the ink is another one.
    void invalidateAll();
    /// Draws `stroke` on top of the cached ink: a stroke added above all others.
    void addOnTop(const Stroke& stroke);
    /// Paints the cached ink into `painter` (viewport coordinates) within `exposed`, first
    /// bringing the visible tiles up to date from `layer`, without the strokes in `hidden`.
    void paint(QPainter& painter, const QRect& exposed, const StrokeLayer& layer,
               const std::set<StrokeId>& hidden);
    /// True while tiles of the visible part are waiting to be drawn or being drawn.
    bool isRendering() const;
    /// Called, on the cache's thread, with the viewport rectangle of each tile that a thread
    /// of the pool has finished, or of the whole viewport when tiles wait to be handed out:
    /// the place to repaint.
    void onTileDrawn(std::function<void(const QRect&)> shown) { shown_ = std::move(shown); }
    /// Tiles with more points than this go to the pool (0: all of them; the default suits
    /// the screen).
    void setImmediatePoints(std::size_t points) { immediatePoints_ = points; }

    /// Draws `strokes` into `image` (one tile, its top-left corner at `origin` in device
    /// pixels of the page) within `dirty` (the tile's pixels), `deviceScale` device pixels a
    /// page unit. Safe on any thread: it touches nothing but its arguments.
    static void drawTile(QImage& image, QPoint origin, qreal deviceScale, const QRegion& dirty,
                         const std::vector<std::shared_ptr<const Stroke>>& strokes);
    /// The strokes of `layer` that meet `area` (page units), in drawing order, without those
    /// in `hidden`: what a tile over `area` draws.
    static std::vector<std::shared_ptr<const Stroke>>
    strokesIn(const StrokeLayer& layer, const QRectF& area, const std::set<StrokeId>& hidden);
    /// Draws all the ink of `layer` onto `image` (its top-left corner the page's, `deviceScale`
    /// pixels a page unit) in tiles drawn as the pane's are, on a pool of threads.
    static void drawAll(QImage& image, qreal deviceScale, const StrokeLayer& layer);
    /// Draws the pieces of `strokes` that meet `clip` (page units) onto `painter`, which maps
    /// page units to its device, filling the outlines the tiles fill: the vector ink of PDF,
    /// SVG and print.
    static void drawStrokes(QPainter& painter,
                            const std::vector<std::shared_ptr<const Stroke>>& strokes,
                            const QRectF& clip);

private:
    /// Blends `stroke` over the tile within `clip` (tile pixels).
    static void drawStroke(QImage& image, QPoint origin, qreal deviceScale, const QRect& clip,
                           const Stroke& stroke);

    struct Tile {
        QImage image;  ///< null until first drawn
        QRegion dirty; ///< tile pixels still to draw
        bool busy = false;
    };
    using Key = qint64;
    static Key key(int tx, int ty) { return (qint64(tx) << 32) | quint32(ty); }
    static QPoint tileOf(Key k) { return {int(k >> 32), int(qint32(quint32(k)))}; }

    /// The tiles the viewport shows, as a range of tile columns and rows.
    QRect visibleTiles() const;
    QRectF pageRectOf(Key k, const QRect& local) const;
    QRect viewportRectOf(Key k) const;
    void dirtyTiles(const QRectF& pageRect);
    void schedule(const StrokeLayer& layer, const std::set<StrokeId>& hidden);
    void dropFarTiles();
    void finished(Key k, int epoch, QImage image);

    std::unordered_map<Key, Tile> tiles_;
    QSize size_;
    qreal dpr_ = 1;
    qreal scale_ = 1;
    qreal scrollX_ = 0;
    qreal scrollY_ = 0;
    std::size_t immediatePoints_ = DefaultImmediatePoints;
    std::function<void(const QRect&)> shown_;
    bool resumePosted_ = false;
    /// Counts tile sets: work begun for an older one is dropped when it finishes.
    std::shared_ptr<std::atomic<int>> epoch_ = std::make_shared<std::atomic<int>>(0);
    QObject receiver_; ///< finished tiles come back through its thread's event loop
    QThreadPool pool_;
};

} // namespace pf::ink
