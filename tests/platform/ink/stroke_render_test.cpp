// The ink filled from stroke outlines, by a painter and through the tiles of the ink cache,
// against the same strokes drawn by Qt's own stroker with a round pen, piece by piece (the way
// the ink was drawn before outlines): they may differ only by antialiasing, at two zooms, two
// device pixel ratios, with and without pressure. And tiles drawn on the cache's thread pool
// give the same pixels as the same ink drawn at once on the test's own thread. And a turn
// tighter than the line is wide leaves no hole inside the line.
#include "platform/ink/InkCache.hpp"
#include "platform/ink/StrokePainter.hpp"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>
#include <numbers>

using namespace pf::ink;

namespace {

constexpr QSize Page(240, 180);
constexpr QSize Viewport(300, 200);

QPointF at(const InkPoint& p) {
    return {p.x, p.y};
}

// Qt's stroker along the same curve: pieces of one width joined in one path, else each piece
// on its own with round caps.
void referenceDraw(QPainter& painter, const Stroke& stroke) {
    const auto& pts = stroke.points;
    auto pen = [&](qreal width) {
        return QPen(QColor::fromRgba(stroke.color), width, Qt::SolidLine, Qt::RoundCap,
                    Qt::RoundJoin);
    };
    auto start = [&](std::size_t i) {
        return i == 0 ? at(pts[0]) : (at(pts[i - 1]) + at(pts[i])) / 2;
    };
    auto end = [&](std::size_t i) {
        return i + 1 == pts.size() ? at(pts[i]) : (at(pts[i]) + at(pts[i + 1])) / 2;
    };
    painter.setBrush(Qt::NoBrush);
    const bool even = std::all_of(pts.begin(), pts.end(),
                                  [&](const InkPoint& p) { return p.pressure == pts[0].pressure; });
    if (even && pts.size() > 1) {
        QPainterPath path(at(pts[0]));
        for (std::size_t i = 0; i < pts.size(); ++i)
            path.quadTo(at(pts[i]), end(i));
        painter.setPen(pen(StrokePainter::widthAt(stroke.width, pts[0].pressure)));
        painter.drawPath(path);
        return;
    }
    for (std::size_t i = 0; i < pts.size(); ++i) {
        painter.setPen(pen(StrokePainter::widthAt(stroke.width, pts[i].pressure)));
        if (start(i) == end(i)) {
            painter.drawPoint(start(i));
            continue;
        }
        QPainterPath path(start(i));
        path.quadTo(at(pts[i]), end(i));
        painter.drawPath(path);
    }
}

// A step of a random walk, up to 3 units each way. The two numbers are drawn in statements of
// their own (y first): in one call's arguments the order is the compiler's, and every compiler
// must draw the same strokes.
QPointF randomStep(QRandomGenerator& random) {
    const qreal dy = random.bounded(6.0) - 3;
    const qreal dx = random.bounded(6.0) - 3;
    return {dx, dy};
}

// Handwriting-like strokes: loops, sharp turns, a dot, a hairpin and one long stroke.
std::vector<Stroke> strokes(bool pressure, bool longStroke) {
    QRandomGenerator random(11);
    std::vector<Stroke> out;
    auto add = [&](std::vector<QPointF> points, float width) {
        Stroke s;
        s.width = width;
        for (QPointF p : points) {
            const float pr = pressure ? float(0.2 + random.bounded(0.8)) : 1.0f;
            s.points.push_back({float(p.x()), float(p.y()), pr});
        }
        out.push_back(std::move(s));
    };
    std::vector<QPointF> loops;
    for (int i = 0; i < 60; ++i)
        loops.emplace_back(20 + i * 1.6 + 8 * std::cos(i * 0.5), 40 + 8 * std::sin(i * 0.5));
    add(loops, 2);
    add({{30, 80}, {60, 120}, {90, 80}, {92, 130}}, 3);             // sharp turns
    add({{150, 30}}, 3);                                            // a dot
    add({{130, 60}, {200, 62}, {131, 64}, {200, 66}}, 2);           // hairpins
    add({{160, 100}, {161, 100.4f}, {162, 101}, {162.2f, 101}}, 6); // short, wide
    if (longStroke) {
        std::vector<QPointF> walk;
        QPointF p(120, 120);
        for (int i = 0; i < 3000; ++i) {
            p += randomStep(random);
            p = QPointF(std::clamp(p.x(), 5.0, 235.0), std::clamp(p.y(), 90.0, 175.0));
            walk.push_back(p);
        }
        add(walk, 2);
    }
    return out;
}

// How far coverage may differ where both pictures have the edge in the same place.
constexpr int CoverageSlack = 64;

// The least and most coverage within one device pixel of (x, y).
std::pair<int, int> neighbourhood(const QImage& image, int x, int y) {
    int low = 255, high = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = std::clamp(x + dx, 0, image.width() - 1);
            const int ny = std::clamp(y + dy, 0, image.height() - 1);
            const int v = qAlpha(image.pixel(nx, ny));
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    return {low, high};
}

void addWalks(StrokeLayer& layer, int strokes, int points, quint32 seed) {
    QRandomGenerator random(seed);
    for (int s = 0; s < strokes; ++s) {
        Stroke stroke;
        stroke.color = s % 3 ? 0xff000000 : 0xc02050c0;
        const int y = random.bounded(Viewport.height());
        QPointF p(random.bounded(Viewport.width()), y);
        for (int i = 0; i < points; ++i) {
            p += randomStep(random);
            stroke.points.push_back({float(p.x()), float(p.y()), float(random.bounded(1.0))});
        }
        layer.add(std::move(stroke));
    }
}

/// `screen` painted from the cache until none of its visible tiles is still being drawn.
void settle(QImage& screen, InkCache& cache, const StrokeLayer& layer, QColor paper) {
    const QSize viewport = screen.deviceIndependentSize().toSize();
    auto paint = [&] {
        screen.fill(paper);
        QPainter p(&screen);
        cache.paint(p, QRect(QPoint(0, 0), viewport), layer, {});
    };
    paint();
    [&] { QTRY_VERIFY_WITH_TIMEOUT((paint(), !cache.isRendering()), 20000); }();
    paint();
}

/// The viewport painted on white from the cache, its tiles all drawn.
QImage settled(InkCache& cache, const StrokeLayer& layer, qreal dpr) {
    QImage screen(Viewport * dpr, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(dpr);
    settle(screen, cache, layer, Qt::white);
    return screen;
}

enum Way { Reference, Painter, Tiles };

QImage render(const std::vector<Stroke>& ink, qreal zoom, qreal dpr, Way way) {
    QImage image((Page * zoom * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (way == Tiles) {
        StrokeLayer layer;
        for (const Stroke& s : ink)
            layer.add(s);
        p.end();
        InkCache cache;
        cache.setGeometry(Page * zoom, dpr, zoom, QPointF());
        settle(image, cache, layer, Qt::transparent);
        return image;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(zoom, zoom);
    for (const Stroke& s : ink)
        way == Reference ? referenceDraw(p, s) : StrokePainter::draw(p, s);
    return image;
}

} // namespace

class StrokeRenderTest : public QObject {
    Q_OBJECT
private slots:
    void outlinesPaintWhatThePenPainted_data() {
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<bool>("pressure");
        QTest::addColumn<bool>("longStroke");
        QTest::addColumn<int>("way");
        for (int way : {Painter, Tiles})
            for (qreal zoom : {1.0, 2.5})
                for (qreal dpr : {1.0, 2.0})
                    for (bool pressure : {false, true})
                        for (bool longStroke : {false, true})
                            QTest::addRow("%s zoom %g dpr %g%s%s",
                                          way == Tiles ? "tiles" : "painter", zoom, dpr,
                                          pressure ? " pressure" : "", longStroke ? " long" : "")
                                << zoom << dpr << pressure << longStroke << way;
    }
    void outlinesPaintWhatThePenPainted() {
        QFETCH(qreal, zoom);
        QFETCH(qreal, dpr);
        QFETCH(bool, pressure);
        QFETCH(bool, longStroke);
        QFETCH(int, way);
        const std::vector<Stroke> ink = strokes(pressure, longStroke);
        const QImage ours = render(ink, zoom, dpr, Way(way));
        const QImage theirs = render(ink, zoom, dpr, Reference);
        // Within antialiasing: a pixel's coverage is near the other picture's at that pixel,
        // or within what the other picture has one device pixel away.
        int inked = 0, off = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                const int a = qAlpha(ours.pixel(x, y)), b = qAlpha(theirs.pixel(x, y));
                inked += a > 0 || b > 0;
                if (std::abs(a - b) <= CoverageSlack)
                    continue;
                const auto [low, high] = neighbourhood(theirs, x, y);
                const auto [ourLow, ourHigh] = neighbourhood(ours, x, y);
                const bool near = a >= low - CoverageSlack && a <= high + CoverageSlack &&
                                  b >= ourLow - CoverageSlack && b <= ourHigh + CoverageSlack;
                off += !near;
            }
        }
        QVERIFY(inked > 1000);
        // Where a line crosses itself, overlapping edges add up their coverage differently in
        // the two ways of drawing: a few pixels in ten thousand.
        QVERIFY2(off * 2000 <= inked, qPrintable(QStringLiteral("%1 of %2").arg(off).arg(inked)));
    }

    void tightTurnsLeaveNoHoles_data() {
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<bool>("pressure");
        QTest::addColumn<int>("way");
        for (int way : {Painter, Tiles})
            for (qreal zoom : {1.0, 2.5})
                for (bool pressure : {false, true})
                    QTest::addRow("%s zoom %g%s", way == Tiles ? "tiles" : "painter", zoom,
                                  pressure ? " pressure" : "")
                        << zoom << pressure << way;
    }
    void tightTurnsLeaveNoHoles() {
        // Turns tighter than the line is wide: three quarters of a circle smaller than the
        // line's width, then away, in a few sizes and steps. The inner edges cross back over
        // the line at every point of the turn.
        QFETCH(qreal, zoom);
        QFETCH(bool, pressure);
        QFETCH(int, way);
        QRandomGenerator random(3);
        std::vector<Stroke> turns;
        for (qreal radius : {0.4, 0.8, 1.5}) {
            for (qreal step : {0.15, 0.4}) {
                Stroke s;
                s.width = 6;
                const QPointF centre(25 + 40 * radius, 30 + 300 * step);
                for (qreal angle = 0; angle < 1.5 * std::numbers::pi; angle += step)
                    s.points.push_back({float(centre.x() + radius * std::cos(angle)),
                                        float(centre.y() + radius * std::sin(angle)), 1.0f});
                for (int i = 1; i <= 4; ++i)
                    s.points.push_back(
                        {float(centre.x() + 3 * i), float(centre.y() - radius), 1.0f});
                if (pressure)
                    for (InkPoint& q : s.points)
                        q.pressure = float(0.6 + random.bounded(0.4));
                turns.push_back(std::move(s));
            }
        }
        const QImage image = render(turns, zoom, 1, Way(way));
        // Every pixel wholly within the pen's round at a point of the curve (the midpoints
        // between the stroke's points lie on it) is ink.
        int core = 0, holes = 0;
        for (const Stroke& s : turns) {
            const auto& pts = s.points;
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
                const QPointF m = (at(pts[i]) + at(pts[i + 1])) / 2 * zoom;
                const qreal r = StrokePainter::widthAt(
                                    s.width, std::min(pts[i].pressure, pts[i + 1].pressure)) /
                                    2 * zoom -
                                1;
                for (int y = int(m.y() - r); y <= int(m.y() + r); ++y) {
                    for (int x = int(m.x() - r); x <= int(m.x() + r); ++x) {
                        if (QLineF(m, QPointF(x + 0.5, y + 0.5)).length() > r)
                            continue;
                        ++core;
                        holes += qAlpha(image.pixel(x, y)) < 250;
                    }
                }
            }
        }
        QVERIFY(core > 1000);
        QCOMPARE(holes, 0);
    }

    void tilesDrawnOnThreadsMatchOneDrawing_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("100%") << 1.0 << 1.0;
        QTest::newRow("250% at two device pixels a pixel") << 2.0 << 2.5;
    }
    void tilesDrawnOnThreadsMatchOneDrawing() {
        QFETCH(qreal, dpr);
        QFETCH(qreal, scale);
        StrokeLayer layer;
        addWalks(layer, 300, 100, 5);
        InkCache threaded, here;
        threaded.setImmediatePoints(0);
        here.setImmediatePoints(std::numeric_limits<std::size_t>::max());
        for (InkCache* cache : {&threaded, &here})
            cache->setGeometry(Viewport, dpr, scale, QPointF(0, 17));

        const QImage first = settled(here, layer, dpr);
        QCOMPARE(settled(threaded, layer, dpr), first);
        QImage blank(first.size(), first.format());
        blank.setDevicePixelRatio(dpr);
        blank.fill(Qt::white);
        QVERIFY(first != blank);

        // Strokes taken away and added: both caches redraw what changed, and agree again.
        const std::vector<StrokeId> ids = layer.ids();
        QRectF changed;
        for (std::size_t i = 0; i < ids.size(); i += 7) {
            changed |= layer.bounds(ids[i]);
            StrokeChange change;
            change.removed.emplace_back(ids[i], *layer.find(ids[i]));
            layer.apply(change, true);
        }
        for (InkCache* cache : {&threaded, &here})
            cache->invalidate(changed);
        const QImage after = settled(here, layer, dpr);
        QVERIFY(after != first);
        QCOMPARE(settled(threaded, layer, dpr), after);
    }
};

QTEST_MAIN(StrokeRenderTest)
#include "stroke_render_test.moc"
