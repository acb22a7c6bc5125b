/*
 * Checks a layer of ink strokes through its public calls: finding strokes by rectangle, by point
 * and by lasso, applying a change and taking it back, and holding wild input in range. Each test
 * builds its own strokes, mostly straight lines with evenly spaced points, so the expected hits
 * can be worked out by hand. The id lists are compared exactly, so their order counts as well as
 * their content.
 */
#include "platform/ink/StrokeLayer.hpp"

#include "platform/format/NoteCodec.hpp"

#include <QTest>

using namespace pf::ink;

namespace {

// Gives one point more than `points`, both ends included: the default 10 makes 11. It must be
// above zero, as it is the divisor.
Stroke line(float x0, float y0, float x1, float y1, int points = 10) {
    Stroke s;
    for (int i = 0; i <= points; ++i)
        s.points.push_back({x0 + (x1 - x0) * i / points, y0 + (y1 - y0) * i / points, 1.0f});
    return s;
}

} // namespace

class StrokeLayerTest : public QObject {
    Q_OBJECT

private slots:
    void indexFindsStrokesAcrossCellsAndHugeOnes() {
        StrokeLayer layer;
        const StrokeId small = layer.add(line(10, 10, 20, 20));
        const StrokeId spanning = layer.add(line(100, 500, 900, 500)); // many cells wide
        const StrokeId huge = layer.add(line(-900000, -900000, 900000, 900000, 2));
        const StrokeId far = layer.add(line(5000, 5000, 5010, 5010));
        QCOMPARE(layer.near(QRectF(0, 0, 30, 30)), (std::vector<StrokeId>{small, huge}));
        // The huge diagonal passes x = 600 at y = 600, well outside this rectangle, yet it is
        // reported: near may name strokes whose line is elsewhere.
        QCOMPARE(layer.near(QRectF(600, 490, 5, 20)), (std::vector<StrokeId>{spanning, huge}));
        QCOMPARE(layer.near(QRectF(-1e6, -1e6, 2e6, 2e6)),
                 (std::vector<StrokeId>{small, spanning, huge, far}));
        // Only strokes whose line passes near the point are touched, not their boxes.
        QCOMPARE(layer.touching(QPointF(600, 503), 4), (std::vector<StrokeId>{spanning}));
        // This corner of the far stroke's box is about 7.07 from its diagonal, beyond the 3
        // allowed.
        QVERIFY(layer.touching(QPointF(5000, 5010), 3).empty());
        QCOMPARE(layer.touching(QPointF(0, 0), 2), (std::vector<StrokeId>{huge}));
    }

    void lassoTakesStrokesMostlyInside() {
        StrokeLayer layer;
        const StrokeId inside = layer.add(line(10, 10, 40, 10));
        // Points lie 3.8 apart, so the sixth is at x = 49, within the lasso's edge at 50. The next
        // line's are 4.2 apart and its sixth is at 51.
        const StrokeId half = layer.add(line(30, 30, 68, 30)); // 6 of 11 points inside
        layer.add(line(30, 35, 72, 35));                       // 5 of 11 inside
        const QPolygonF lasso(QRectF(0, 0, 50, 40));
        QCOMPARE(layer.enclosedBy(lasso), (std::vector<StrokeId>{inside, half}));
    }

    void changesApplyAndRevertInPlace() {
        StrokeLayer layer;
        const StrokeId a = layer.add(line(0, 0, 10, 0));
        const StrokeId b = layer.add(line(0, 300, 10, 300));
        const StrokeId c = layer.add(line(0, 20, 10, 20));
        const auto before = layer.strokes();
        StrokeChange change;
        change.removed = {{b, *layer.find(b)}};
        // b comes back off the grid of the compact point format.
        change.added = {{b, line(0, 40.1f, 10, 40.1f)}, {layer.reserveId(), line(0, 60, 10, 60)}};
        const qreal tall = layer.bottom();
        const std::optional<std::uint8_t> gridFormat = layer.sealed(b)->format();
        layer.apply(change, true);
        // A stroke put back changed is sealed with the format of its new points.
        QCOMPARE(&layer.sealed(b)->stroke(), layer.find(b));
        QCOMPARE(layer.sealed(b)->format(), NoteCodec::pointFormat(*layer.find(b)));
        QVERIFY(layer.sealed(b)->format() != gridFormat);
        // Three strokes, less b, plus b again and the one with the reserved id.
        QCOMPARE(layer.count(), size_t(4));
        QVERIFY(layer.bottom() < tall); // the lowest stroke moved up
        QVERIFY(layer.near(QRectF(0, 290, 10, 20)).empty());
        layer.apply(change, false);
        QCOMPARE(layer.strokes(), before); // back in its drawing order
        QCOMPARE(layer.ids(), (std::vector<StrokeId>{a, b, c}));
        QCOMPARE(layer.bottom(), tall);
        QCOMPARE(layer.sealed(b)->format(), gridFormat);
        QCOMPARE(layer.near(QRectF(0, 290, 10, 20)), (std::vector<StrokeId>{b}));
    }

    void sanitizedHoldsValuesInRange() {
        Stroke s = line(0, 0, 10, 10, 3);
        s.points[1].x = std::numeric_limits<float>::quiet_NaN();
        s.points[2] = {3e30f, -3e30f, -2};
        s.points[3].y = std::numeric_limits<float>::infinity();
        s.width = std::numeric_limits<float>::infinity();
        // Points 1 and 3 hold a NaN or an infinity and go. Point 2 is finite, so it stays, moves
        // up to index 1 and is clamped.
        const Stroke held = StrokeLayer::sanitized(s);
        QCOMPARE(held.points.size(), size_t(2)); // points off the plane are dropped
        QCOMPARE(held.points[1].x, 1e6f);
        QCOMPARE(held.points[1].y, -1e6f);
        QCOMPARE(held.points[1].pressure, 0.0f);
        QCOMPARE(held.width, 0.1f);
    }
};

QTEST_MAIN(StrokeLayerTest)
#include "stroke_layer_test.moc"
