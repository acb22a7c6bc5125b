// The first paint of dense ink: 1,000,000 points on an 800x600 page, from an empty ink cache
// until every tile is on the screen, against Qt drawing the same points as one-pixel polylines
// on one thread. "ratio" is the first paint over that baseline; "vs_even" is the figure over
// the even-pressure one of the same run; "longest_gap_ms" the longest the event loop went
// without a timer tick meanwhile; "bytes_per_point" the heap the stroke layer takes a point. Run
// under `taskset -c 0`, `taskset -c 0,1` and without it for the 1, 2 and all-thread figures
// ("cores" says how many the run had).
#include "bench/ApplicationMain.hpp"
#include "bench/Timing.hpp"
#include "platform/ink/InkCache.hpp"
#include "platform/ink/StrokeLayer.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

using namespace pf::ink;

namespace {

using bench::Clock;
using bench::heapInUse;
using bench::seconds;

constexpr int PageWidth = 800;
constexpr int PageHeight = 600;
constexpr int TotalPoints = 1000000;

enum Kind { EvenPressure, VaryingPressure, LongStrokes };

// Random walks as handwriting leaves them, all on the visible page.
StrokeLayer denseInk(Kind kind) {
    const int perStroke = kind == LongStrokes ? 10000 : 100;
    QRandomGenerator random(7);
    StrokeLayer layer;
    for (int s = 0; s < TotalPoints / perStroke; ++s) {
        Stroke stroke;
        stroke.width = 2;
        stroke.points.reserve(std::size_t(perStroke));
        float x = float(random.bounded(PageWidth)), y = float(random.bounded(PageHeight));
        for (int p = 0; p < perStroke; ++p) {
            x = std::clamp(x + float(random.bounded(6.0) - 3.0), 0.0f, float(PageWidth));
            y = std::clamp(y + float(random.bounded(6.0) - 3.0), 0.0f, float(PageHeight));
            const float pressure =
                kind == VaryingPressure ? float(0.3 + random.bounded(0.7)) : 1.0f;
            stroke.points.push_back({x, y, pressure});
        }
        layer.add(std::move(stroke));
    }
    return layer;
}

// The plain thing: every stroke as a polyline with a one-pixel cosmetic pen, one thread.
double polylineSeconds(const StrokeLayer& layer) {
    QImage image(PageWidth, PageHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const Clock::time_point t0 = Clock::now();
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 0));
    std::vector<QPointF> points;
    for (StrokeId id : layer.ids()) {
        const Stroke& s = *layer.find(id);
        points.clear();
        for (const InkPoint& pt : s.points)
            points.emplace_back(pt.x, pt.y);
        p.drawPolyline(points.data(), int(points.size()));
    }
    p.end();
    return seconds(Clock::now() - t0);
}

struct FirstPaint {
    double seconds = 0;
    double longestGap = 0; ///< the longest the event loop went without a timer tick
};

// One first paint through a fresh cache, the event loop running until all of it shows.
FirstPaint firstPaint(const StrokeLayer& layer, qreal dpr) {
    QImage screen(QSize(PageWidth, PageHeight) * dpr, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(dpr);
    screen.fill(Qt::white);
    const std::set<StrokeId> none;
    InkCache cache;
    cache.setGeometry(QSize(PageWidth, PageHeight), dpr, 1.0, QPointF());

    FirstPaint result;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.longestGap = std::max(result.longestGap, sinceTick.nsecsElapsed() / 1e9);
        sinceTick.restart();
    });
    ticker.start();
    // As the pane does: a paint of the whole page first, then of what the cache says it has
    // to show (a tile finished, or more tiles to hand out), once per turn of the event loop.
    QRect exposed(0, 0, PageWidth, PageHeight);
    cache.onTileDrawn([&](const QRect& shown) { exposed |= shown; });
    const Clock::time_point t0 = Clock::now();
    sinceTick.start();
    auto paint = [&] {
        QPainter p(&screen);
        p.setClipRect(exposed);
        cache.paint(p, exposed, layer, none);
        exposed = QRect();
    };
    paint();
    while (cache.isRendering()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!exposed.isEmpty())
            paint();
    }
    result.seconds = seconds(Clock::now() - t0);
    result.longestGap = std::max(result.longestGap, sinceTick.nsecsElapsed() / 1e9);
    return result;
}

void BM_FirstPaint(benchmark::State& state) {
    const auto kind = Kind(state.range(0));
    const qreal dpr = qreal(state.range(1));
    const std::size_t heapBefore = heapInUse();
    const StrokeLayer layer = denseInk(kind);
    const std::size_t heapAfter = heapInUse();
    const StrokeLayer even = kind == EvenPressure ? StrokeLayer() : denseInk(EvenPressure);
    double paint = 0, evenPaint = 0, plain = 0, gap = 0;
    for (auto _ : state) {
        const FirstPaint p = firstPaint(layer, dpr);
        paint += p.seconds;
        gap = std::max(gap, p.longestGap);
        evenPaint += kind == EvenPressure ? p.seconds : firstPaint(even, dpr).seconds;
        plain += polylineSeconds(layer);
        state.SetIterationTime(p.seconds);
    }
    bench::reportAgainstBaseline(state, "paint", paint, "polyline", plain);
    state.counters["vs_even"] = paint / evenPaint;
    state.counters["longest_gap_ms"] = gap * 1e3;
    state.counters["cores"] = QThread::idealThreadCount();
    state.counters["bytes_per_point"] = double(heapAfter - heapBefore) / TotalPoints;
}

BENCHMARK(BM_FirstPaint)
    ->ArgNames({"kind", "dpr"})
    ->Args({EvenPressure, 1})
    ->Args({VaryingPressure, 1})
    ->Args({LongStrokes, 1})
    ->Args({EvenPressure, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runInApplication(argc, argv);
}
