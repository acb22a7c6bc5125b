#include "platform/format/PointArena.hpp"
#include "platform/format/PointCodec.hpp"

#include <QRandomGenerator>
#include <QTest>
#include <bit>
#include <cmath>
#include <limits>
#include <malloc.h>
#include <memory>
#include <thread>
#include <vector>

using namespace pf::ink;
using Path = PointCodec::Path;

Q_DECLARE_METATYPE(std::vector<InkPoint>)

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A stroke of `n` grid points from (x, y) in steps of (dx, dy) 1/256ths, one pressure.
std::vector<InkPoint> gridLine(std::size_t n, float x, float y, int dx, int dy,
                               float pressure = 1.0f) {
    std::vector<InkPoint> points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back(
            {x + float(int(i) * dx) / 256.0f, y + float(int(i) * dy) / 256.0f, pressure});
    return points;
}

std::vector<InkPoint> withPoint(std::vector<InkPoint> points, std::size_t at, InkPoint p) {
    points.at(at) = p;
    return points;
}

// Grid points with random steps up to the 16-bit limits, so every step size is met.
std::vector<InkPoint> randomGrid(QRandomGenerator& rng, std::size_t n) {
    std::vector<InkPoint> points;
    std::int32_t qx = rng.bounded(-1 << 20, 1 << 20), qy = rng.bounded(-1 << 20, 1 << 20);
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back({float(qx) / 256.0f, float(qy) / 256.0f, 0.5f});
        qx += rng.bounded(-32768, 32768);
        qy += rng.bounded(-32768, 32768);
    }
    return points;
}

bool sameBits(const InkPoint& a, const InkPoint& b) {
    return std::bit_cast<quint32>(a.x) == std::bit_cast<quint32>(b.x) &&
           std::bit_cast<quint32>(a.y) == std::bit_cast<quint32>(b.y) &&
           std::bit_cast<quint32>(a.pressure) == std::bit_cast<quint32>(b.pressure);
}

QString describe(const PointCodec::Summary& s) {
    return QStringLiteral("fixed %1 finite %2 same %3")
        .arg(s.fixed)
        .arg(s.finite)
        .arg(s.samePressure);
}

} // namespace

// The vectorised path (where the processor has one) against the portable one: the same
// summary, the same bytes, and the same points back, bit for bit.
class PointCodecTest : public QObject {
    Q_OBJECT

private slots:
    void pathsAgree_data() {
        QTest::addColumn<std::vector<InkPoint>>("points");
        // Lengths around the eight points a vector step takes, and beyond the decode batches.
        for (std::size_t n : {0, 1, 2, 7, 8, 9, 15, 16, 17, 100, 1000})
            QTest::addRow("%zu grid points", n) << gridLine(n, 10.5f, -3.25f, 300, -77);
        const std::vector<InkPoint> line = gridLine(40, 0, 0, 1, 1);
        for (std::size_t at : {1, 8, 9, 16, 20, 39}) {
            QTest::addRow("step up to the limit at %zu", at)
                << gridLine(40, 0, 0, at % 2 ? 32767 : -32768, at % 3 ? 32767 : -32768);
            QTest::addRow("off the grid at %zu", at) << withPoint(line, at, {1.0f / 512, 0, 1});
            QTest::addRow("step too far at %zu", at)
                << withPoint(line, at, {float(int(at) + 32768) / 256.0f, 0, 1});
            QTest::addRow("-0 at %zu", at) << withPoint(line, at, {-0.0f, float(at) / 256, 1});
            QTest::addRow("other pressure at %zu", at)
                << withPoint(line, at, {float(at) / 256, float(at) / 256, 0.5f});
            QTest::addRow("NaN at %zu", at) << withPoint(line, at, {kNaN, 0, 1});
            QTest::addRow("infinite pressure at %zu", at)
                << withPoint(line, at, {float(at) / 256, float(at) / 256, kInf});
            QTest::addRow("-inf at %zu", at) << withPoint(line, at, {0, -kInf, 1});
        }
        // The ends of the 32-bit first point: -2^31 / 256 itself is refused, the next float up
        // is not; 2^31 / 256 is out of range.
        const float lowest = -8388607.5f;
        QTest::newRow("at -2^31") << gridLine(20, -8388608.0f, 0, 0, 1);
        QTest::newRow("just above -2^31") << gridLine(20, lowest, lowest, 0, 0);
        QTest::newRow("at 2^31") << gridLine(20, 8388608.0f, 0, 0, 0);
        QTest::newRow("a small step to -2^31 and back")
            << withPoint(gridLine(20, lowest, 0, 0, 0), 8, {-8388608.0f, 0, 1});
        QTest::newRow("a step across the range")
            << withPoint(gridLine(20, lowest, 0, 0, 0), 12, {8388000.0f, 0, 1});
        QTest::newRow("every pressure infinite") << gridLine(20, 0, 0, 1, 1, kInf);
        QTest::newRow("pressure -0 then +0")
            << withPoint(gridLine(20, 0, 0, 1, 1, -0.0f), 10, {10 / 256.0f, 10 / 256.0f, 0});
        QRandomGenerator rng(7);
        for (int k = 0; k < 4; ++k)
            QTest::addRow("random grid steps %d", k) << randomGrid(rng, 200 + std::size_t(k));
        std::vector<InkPoint> pen;
        for (int i = 0; i < 203; ++i)
            pen.push_back(
                {float(rng.bounded(600.0)), float(rng.bounded(800.0)), float(rng.bounded(1.0))});
        QTest::newRow("pen points") << pen;
        QTest::newRow("pen points with a NaN pressure") << withPoint(pen, 150, {1, 2, kNaN});
        QTest::newRow("pen points with one pressure")
            << std::vector<InkPoint>(pen.size(), InkPoint{1.5f, -2.75f, 0.25f});
    }
    void pathsAgree() {
        QFETCH(std::vector<InkPoint>, points);
        const PointCodec::Summary fast = PointCodec::summarize(points, Path::Fastest);
        const PointCodec::Summary plain = PointCodec::summarize(points, Path::Portable);
        QVERIFY2(fast == plain, qPrintable(describe(fast) + " against " + describe(plain)));
        if (!plain.finite)
            return; // such a stroke is never written

        const std::uint8_t pressure = plain.samePressure ? PointCodec::kPressureSame
                                      : PointCodec::pressuresInUnits(points)
                                          ? PointCodec::kPressureUnit
                                          : PointCodec::kPressureFloat;
        const std::uint8_t format = PointCodec::format(
            plain.fixed ? PointCodec::kCoordFixed : PointCodec::kCoordFloat, pressure);
        const auto size = std::size_t(PointCodec::bytes(format, qint64(points.size())));
        // Written whole and in uneven pieces, as a writer with a nearly full buffer does.
        auto write = [&](Path path, std::size_t piece) {
            std::vector<unsigned char> out(size + 64, 0xee);
            unsigned char* o = out.data();
            for (std::size_t i = 0; i < points.size(); i += piece)
                o = PointCodec::encode(format, points, i, std::min(points.size(), i + piece), o,
                                       path);
            if (o != out.data() + size)
                return std::vector<unsigned char>{};
            out.resize(size);
            return out;
        };
        const std::vector<unsigned char> bytes = write(Path::Portable, points.size() + 1);
        QCOMPARE(bytes.size(), size);
        for (std::size_t piece : {std::size_t(1), std::size_t(9), points.size() + 1})
            QVERIFY2(write(Path::Fastest, piece) == bytes, qPrintable(QString::number(piece)));

        const float same = points.empty() ? 1.0f : points.front().pressure;
        auto read = [&](Path path, std::size_t piece) {
            std::vector<InkPoint> back(points.size());
            PointCodec::Decoder decoder(format, bytes.data(), same);
            for (std::size_t i = 0; i < back.size(); i += piece)
                if (!decoder.read(back.data() + i, std::min(back.size() - i, piece), path))
                    return std::vector<InkPoint>{};
            return back;
        };
        for (Path path : {Path::Portable, Path::Fastest}) {
            for (std::size_t piece : {std::size_t(1), std::size_t(9), points.size() + 1}) {
                const std::vector<InkPoint> back = read(path, piece);
                QCOMPARE(back.size(), points.size());
                for (std::size_t i = 0; i < points.size(); ++i)
                    QVERIFY2(sameBits(back[i], points[i]), qPrintable(QString::number(i)));
            }
        }
    }

    // Bytes no writer makes: steps that wrap the 32-bit running value, and floats that are not
    // finite, which both paths must read alike (and refuse alike).
    void pathsReadForeignBytesAlike_data() {
        QTest::addColumn<quint8>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("finite");
        QByteArray wrapping = QByteArray::fromHex("7fffff00"
                                                  "80000000");
        for (int i = 0; i < 30; ++i)
            wrapping += QByteArray::fromHex(i % 2 ? "7fff8000" : "80007fff");
        QTest::newRow("wrapping steps") << quint8(0) << wrapping << true;
        QByteArray floats;
        for (int i = 0; i < 33; ++i)
            floats += QByteArray::fromHex(i == 20 ? "7f800000" : "3f800000");
        QTest::newRow("an infinity among floats")
            << quint8(PointCodec::format(1, 2)) << floats << false;
        floats[4 * 20] = 0x3f;
        QTest::newRow("floats") << quint8(PointCodec::format(1, 2)) << floats << true;
        QTest::newRow("a NaN in the last point")
            << quint8(PointCodec::format(1, 2))
            << floats.left(4 * 32) + QByteArray::fromHex("ffc00000") << false;
    }
    void pathsReadForeignBytesAlike() {
        QFETCH(quint8, format);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, finite);
        std::size_t count = 0;
        while (PointCodec::bytes(format, qint64(count) + 1) <= bytes.size())
            ++count;
        QCOMPARE(PointCodec::bytes(format, qint64(count)), bytes.size());
        auto read = [&](Path path, std::vector<InkPoint>& out) {
            out.resize(count);
            PointCodec::Decoder d(format, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                  0.75f);
            return d.read(out.data(), count, path);
        };
        std::vector<InkPoint> fast, plain;
        QCOMPARE(read(Path::Fastest, fast), finite);
        QCOMPARE(read(Path::Portable, plain), finite);
        if (!finite)
            return;
        for (std::size_t i = 0; i < count; ++i)
            QVERIFY2(sameBits(fast[i], plain[i]), qPrintable(QString::number(i)));
    }

    // Only appendUnset leaves points unset: a stroke's points grown or sized any other way are
    // default points, as with a plain vector.
    void strokePointsOtherwiseGrowSet() {
        const InkPoint first{1.5f, 2.5f, 0.5f};
        InkPoints points{first};
        appendUnset(points, 2);
        QCOMPARE(points.size(), std::size_t(3));
        QCOMPARE(points.front(), first);
        points.resize(5);
        QCOMPARE(points[3], InkPoint{});
        QCOMPARE(points[4], InkPoint{});
        QCOMPARE(InkPoints(2), InkPoints({InkPoint{}, InkPoint{}}));
        QCOMPARE(InkPoint{}.pressure, 1.0f);
    }

    // Lists made room for in an arena are carved from its block one after the other, as long
    // as it has room; a block goes with the last of its lists, whichever thread lets go of it
    // and whether the arena has gone before or not, and full blocks are kept for the next
    // arenas: a second round of the same takes no more of the heap than the first.
    void arenaListsShareBlocksUntilTheLastGoes() {
        auto heapInUse = [] {
            const struct mallinfo2 heap = mallinfo2();
            return qint64(heap.uordblks + heap.hblkhd);
        };
        const std::size_t room = PointArena::room(100 * sizeof(InkPoint));
        auto round = [room] {
            std::vector<InkPoints> lists(4);
            {
                const PointArena arena(3 * room);
                for (InkPoints& points : lists)
                    points.reserve(100);
                lists[0].push_back({1, 2, 0.5f});
                QCOMPARE(reinterpret_cast<const char*>(lists[1].data()) -
                             reinterpret_cast<const char*>(lists[0].data()),
                         qptrdiff(room));
                QCOMPARE(reinterpret_cast<const char*>(lists[2].data()) -
                             reinterpret_cast<const char*>(lists[1].data()),
                         qptrdiff(room));
                QCOMPARE(lists[0].capacity(), std::size_t(100));
            }
            // The fourth did not fit and came from the heap; growing a list leaves the block.
            lists[3].resize(150);
            lists[1].resize(300);
            QCOMPARE(lists[0].front(), (InkPoint{1, 2, 0.5f}));
            QCOMPARE(lists[1][299], InkPoint{});
            std::thread([&lists] { lists[0] = InkPoints(); }).join();
            lists[2].clear();
            lists[2].shrink_to_fit();
            // Lists in more than one block.
            std::vector<InkPoints> many(3 * PointArena::kMostBlockBytes / room);
            const PointArena arena(many.size() * room);
            for (InkPoints& points : many)
                appendUnset(points, 100);
            QCOMPARE(reinterpret_cast<const char*>(many[1].data()) -
                         reinterpret_cast<const char*>(many[0].data()),
                     qptrdiff(room));
        };
        // The first round also makes the thread's own heap, which stays.
        round();
        const qint64 before = heapInUse();
        round();
        const qint64 more = heapInUse() - before;
        QVERIFY2(qAbs(more) < qint64(room), qPrintable(QString::number(more)));
    }
};

QTEST_GUILESS_MAIN(PointCodecTest)
#include "point_codec_test.moc"
