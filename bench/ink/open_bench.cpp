// Opening hard notes in the editor (stream-in and the text layout) against a bare
// QTextDocument laying out the same number of characters of ordinary prose in short lines. The
// "ratio" counter is the note's time over the plain document's; "ms_per_MB" is the note's time per
// megabyte of file, which should stay well under 1000.
#include "bench/ApplicationMain.hpp"
#include "bench/Timing.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <sys/resource.h>

using namespace pf::ink;

namespace {

using bench::Clock;
using bench::seconds;

enum Kind { SpacerNote, LongParagraph };

// 85 lines, each with the most space a line may have: once a note that never opened.
NoteContent spacerNote() {
    NoteContent note;
    note.text = QString(84, QLatin1Char('\n'));
    for (int i = 0; i < 85; ++i)
        note.spacers.push_back({i, 100000});
    return note;
}

// The limits' largest note scaled to `mib` MiB of text (64 is the limit itself): as many
// paragraphs as the text allows in that proportion (nearly 2^20 at 64 MiB), a spacer on every
// paragraph and points in the same proportion (2^24 at 64 MiB); with `run`, the last paragraph
// is a single run of 1 MiB without a break opportunity.
NoteContent largestNote(qsizetype mib, bool run) {
    NoteContent note;
    const qsizetype textBytes = mib << 20;
    const qsizetype paragraphs = NoteCodec::kMaxParagraphs * mib / 64;
    const qsizetype each = NoteCodec::kMaxTextBytes / NoteCodec::kMaxParagraphs - 1;
    QString line = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(2);
    line = line.left(each) + QLatin1Char('\n');
    // The run takes the place of 2^14 lines, so the text stays within its size.
    const qsizetype runChars = run ? qsizetype{1} << 20 : 0;
    const qsizetype lines = std::min(paragraphs - 1, (textBytes - runChars) / line.size());
    note.text = line.repeated(lines) + QString(runChars, QLatin1Char('x'));
    for (int i = 0; i < lines + 1; ++i)
        note.spacers.push_back({i, 10});
    note.strokes.resize(std::size_t(NoteCodec::kMaxPoints * mib / 64) >> 10);
    for (std::size_t s = 0; s < note.strokes.size(); ++s) {
        note.strokes[s].points.resize(1 << 10);
        for (std::size_t i = 0; i < note.strokes[s].points.size(); ++i)
            note.strokes[s].points[i] = {float(i % 400), float(s * 20 + i / 400), 1.0f};
    }
    return note;
}

NoteContent noteOf(Kind kind) {
    switch (kind) {
    case SpacerNote:
        return spacerNote();
    default:
        return {.text = QString(1 << 20, QLatin1Char('x'))};
    }
}

struct Source {
    const QByteArray* bytes;
    qsizetype at = 0;
};

quint32 pull(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    auto* s = reinterpret_cast<Source*>(cookie);
    const auto n = qint32(std::min<qsizetype>(count, s->bytes->size() - s->at));
    std::memcpy(buffer, s->bytes->constData() + s->at, std::size_t(n));
    s->at += n;
    *done = n;
    return 0;
}

// Ordinary prose of `chars` characters in lines of 64, the plain thing the layout is built for.
QString prose(qsizetype chars) {
    const QString line =
        QStringLiteral("The quick brown fox jumps over the lazy dog. The dog sleeps on.\n");
    return line.repeated(chars / line.size() + 1).left(chars);
}

// The peak resident memory of the process so far, in megabytes.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void measureOpen(benchmark::State& state, const NoteContent& content) {
    const std::optional<QByteArray> encoded = NoteCodec::encode(content);
    if (!encoded) {
        state.SkipWithError("the note exceeds the format's limits");
        return;
    }
    const QByteArray& bytes = *encoded;
    const QString plainText = prose(content.text.size());
    QWidget pane;
    pane.resize(480, 640);
    double note = 0, plain = 0;
    for (auto _ : state) {
        std::unique_ptr<InkEditor> editor(InkEditor::create(&pane));
        editor->setGeometry(pane.rect());
        Source source{&bytes};
        EditStream in{quintptr(&source), 0, pull};
        const Clock::time_point t0 = Clock::now();
        const bool read = editor->streamIn(StreamFormatNote, in);
        QApplication::processEvents();
        const Clock::time_point t1 = Clock::now();
        QTextDocument document;
        document.setTextWidth(480);
        document.setPlainText(plainText);
        benchmark::DoNotOptimize(document.size());
        const Clock::time_point t2 = Clock::now();
        if (!read)
            state.SkipWithError("the note did not open");
        note += seconds(t1 - t0);
        plain += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const auto n = double(state.iterations());
    bench::reportAgainstBaseline(state, "note", note, "plain", plain);
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["ms_per_MB"] = note / n * 1e3 / std::max(double(bytes.size()) / 1e6, 1.0);
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_Open(benchmark::State& state) {
    measureOpen(state, noteOf(Kind(state.range(0))));
}

// Run one size per process (--benchmark_filter) for its own peak_MB.
void BM_OpenLargest(benchmark::State& state) {
    measureOpen(state, largestNote(state.range(0), state.range(1) != 0));
}

} // namespace

BENCHMARK(BM_Open)
    ->ArgName("note")
    ->Arg(SpacerNote)
    ->Arg(LongParagraph)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OpenLargest)
    ->ArgNames({"MiB", "run"})
    ->ArgsProduct({{1, 4, 16, 64}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::runInApplication(argc, argv, InitRichInkDLL);
}
