// Stream-in and stream-out of a large note against moving the same bytes plainly through the
// same callback in the same step size. The "ratio" counter is the note's time over the plain
// copy's; the goal is at most 4 for points on the grid and at most 2 for pen points. Stream-out
// is also measured on one thread, since it encodes large notes on several.
#include "bench/Timing.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/format/NoteStream.hpp"
#include "platform/format/SealedStroke.hpp"

#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>

using namespace pf::ink;

namespace {

using bench::Clock;
using bench::seconds;

enum PointKind { TabletPoints, GridPoints };

// 10,000 strokes of 100 points and 100 KB of text. Tablet points have arbitrary coordinates and
// pressures (stored as floats); grid points lie on 1/256ths of a unit with one pressure per
// stroke (stored as small deltas).
NoteContent largeNote(PointKind kind) {
    QRandomGenerator rng(1);
    NoteContent note;
    QString text;
    while (text.size() < 100000)
        text += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    note.text = text.left(100000);
    note.strokes.resize(10000);
    for (Stroke& s : note.strokes) {
        s.view = ViewWriting;
        double x = rng.bounded(600.0), y = rng.bounded(4000.0);
        const double heading = rng.bounded(6.28);
        s.points.resize(100);
        for (int i = 0; i < 100; ++i) {
            x += std::cos(heading + i * 0.1) * 1.7;
            y += std::sin(heading + i * 0.1) * 1.7;
            InkPoint& p = s.points[std::size_t(i)];
            if (kind == TabletPoints) {
                p = {float(x), float(y), float(0.3 + rng.bounded(0.7))};
            } else {
                p = {float(std::round(x * 256) / 256), float(std::round(y * 256) / 256), 1.0f};
            }
        }
    }
    return note;
}

// A byte buffer that the callbacks read from or write into, at most `step` bytes a call.
struct Buffer {
    QByteArray bytes;
    qsizetype at = 0;
    qint32 step = 0;
};

quint32 pull(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    auto* b = reinterpret_cast<Buffer*>(cookie);
    const auto n = qint32(std::min<qsizetype>({count, b->step, b->bytes.size() - b->at}));
    std::memcpy(buffer, b->bytes.constData() + b->at, std::size_t(n));
    b->at += n;
    *done = n;
    return 0;
}

quint32 push(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    auto* b = reinterpret_cast<Buffer*>(cookie);
    const auto n = qint32(std::min<qsizetype>({count, b->step, b->bytes.size() - b->at}));
    std::memcpy(b->bytes.data() + b->at, buffer, std::size_t(n));
    b->at += n;
    *done = n;
    return 0;
}

// The plain read: pulls every byte, in the offers stream-in makes, into `into`, a buffer sized
// to the bytes beforehand and kept from one iteration to the next, and returns how many came.
// A buffer grown as the bytes come would cost a copy or not depending on what the heap holds
// from the code measured before it, so the baseline would change with that code.
qsizetype plainRead(EditStream& s, QByteArray& into) {
    qsizetype used = 0;
    for (;;) {
        const auto offered = qint32(std::min<qsizetype>(into.size() - used, 262144));
        qint32 done = 0;
        s.callback(s.cookie, reinterpret_cast<quint8*>(into.data() + used), offered, &done);
        if (done == 0)
            break;
        used += done;
    }
    return used;
}

// The plain write: pushes the bytes in the offers stream-out makes.
void plainWrite(const QByteArray& bytes, EditStream& s) {
    for (qsizetype at = 0; at < bytes.size();) {
        qint32 done = 0;
        s.callback(s.cookie, reinterpret_cast<quint8*>(const_cast<char*>(bytes.constData() + at)),
                   qint32(std::min<qsizetype>(bytes.size() - at, 65536)), &done);
        at += done;
    }
}

void report(benchmark::State& state, double note, double plain, qsizetype bytes) {
    bench::reportAgainstBaseline(state, "note", note, "plain", plain);
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_StreamIn(benchmark::State& state) {
    const QByteArray bytes = *NoteCodec::encode(largeNote(PointKind(state.range(0))));
    Buffer source{bytes, 0, qint32(state.range(1))};
    QByteArray copy(bytes.size(), '\0');
    double note = 0, plain = 0;
    for (auto _ : state) {
        source.at = 0;
        EditStream in{quintptr(&source), 0, pull};
        const Clock::time_point t0 = Clock::now();
        std::optional<NoteContent> read = readFromStream(in);
        benchmark::DoNotOptimize(read);
        const Clock::time_point t1 = Clock::now();
        source.at = 0;
        const qsizetype copied = plainRead(in, copy);
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        if (!read || copied != bytes.size() || copy != bytes)
            state.SkipWithError("stream-in failed");
        note += seconds(t1 - t0);
        plain += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    report(state, note, plain, bytes.size());
}

// The strokes come as the editor holds them after opening the note: decoded from its bytes,
// then either sealed, as the editor's stroke layer holds them (their formats found once), or
// plain, so that the encoder checks every point.
void BM_StreamOut(benchmark::State& state) {
    const QByteArray bytes = *NoteCodec::encode(largeNote(PointKind(state.range(0))));
    NoteContent content = *NoteCodec::decode(bytes);
    std::vector<SealedStroke> sealed;
    std::vector<StrokeToWrite> strokes;
    if (state.range(2)) {
        sealed.reserve(content.strokes.size());
        for (const Stroke& s : content.strokes)
            sealed.emplace_back(s);
        strokes.assign(sealed.begin(), sealed.end());
    } else {
        strokes.assign(content.strokes.begin(), content.strokes.end());
    }
    NoteContent withoutStrokes = content;
    withoutStrokes.strokes.clear();
    Buffer sink{QByteArray(bytes.size(), '\0'), 0, qint32(state.range(1))};
    double note = 0, plain = 0;
    for (auto _ : state) {
        sink.at = 0;
        EditStream out{quintptr(&sink), 0, push};
        const Clock::time_point t0 = Clock::now();
        const bool written = writeToStream(withoutStrokes, strokes, out, NoteCodec::kSinkPieceBytes,
                                           int(state.range(3)));
        const Clock::time_point t1 = Clock::now();
        const bool same = sink.at == bytes.size() && sink.bytes == bytes;
        sink.at = 0;
        // The check above is not part of either figure.
        const Clock::time_point t2 = Clock::now();
        plainWrite(bytes, out);
        benchmark::ClobberMemory();
        const Clock::time_point t3 = Clock::now();
        if (!written || !same)
            state.SkipWithError("stream-out failed");
        note += seconds(t1 - t0);
        plain += seconds(t3 - t2);
        state.SetIterationTime(seconds(t1 - t0));
    }
    report(state, note, plain, bytes.size());
}

void inArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"grid", "step"});
    for (int kind : {TabletPoints, GridPoints})
        for (int step : {4096, 65536})
            b->Args({kind, step});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

// "sealed": the strokes' formats are known (1) or checked by the encoder (0). "threads": the
// strokes encoded on one thread, on four, or on as many as the encoder takes by itself (0).
void outArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"grid", "step", "sealed", "threads"});
    for (int kind : {TabletPoints, GridPoints})
        for (int step : {4096, 65536})
            for (int sealed : {0, 1})
                for (int threads : {1, 4, 0})
                    b->Args({kind, step, sealed, threads});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_StreamIn)->Apply(inArguments);
BENCHMARK(BM_StreamOut)->Apply(outArguments);
BENCHMARK_MAIN();
