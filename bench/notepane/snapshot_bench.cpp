// The background snapshot of a note's unsaved edits, in its two halves. Taking it runs on the
// user-interface thread (the editor's content encoded, the snapshot framed around it) and is
// measured against a plain copy of the same bytes; writing it runs on the worker and is
// measured against the bare system calls of a synced write and rename. The "ratio" counter is
// the snapshot's time over the plain one's.
#include "bench/ApplicationMain.hpp"
#include "bench/Timing.hpp"
#include "notepane/NoteFile.hpp"
#include "notepane/NoteSnapshot.hpp"
#include "platform/device/Device.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace pf::ink;
using bench::Clock;
using bench::seconds;

namespace {

// `kilobytes` of text and `strokes` strokes of 60 points: a day's note and a long one.
NoteContent note(int kilobytes, int strokes) {
    NoteContent content;
    while (content.text.size() < kilobytes * 1000)
        content.text += QStringLiteral("Shopping, calls, and what the meeting decided. ");
    content.strokes.resize(std::size_t(strokes));
    for (int s = 0; s < strokes; ++s) {
        Stroke& stroke = content.strokes[std::size_t(s)];
        stroke.view = ViewWriting;
        for (int i = 0; i < 60; ++i)
            stroke.points.push_back(
                {float(20 + i * 1.3), float(40 + s * 3 + std::sin(i) * 4), float(0.4 + 0.01 * i)});
    }
    return content;
}

void report(benchmark::State& state, double snapshot, double plain, qsizetype bytes) {
    bench::reportAgainstBaseline(state, "snapshot", snapshot, "plain", plain);
    state.counters["file_KB"] = double(bytes) / 1e3;
}

std::unique_ptr<InkEditor> editorHolding(const NoteContent& content) {
    std::unique_ptr<InkEditor> editor(InkEditor::create(nullptr));
    editor->setContent(content);
    editor->setModified(true);
    return editor;
}

// The part on the user-interface thread against copying the finished bytes.
void BM_TakeSnapshot(benchmark::State& state) {
    const auto editor = editorHolding(note(int(state.range(0)), int(state.range(1))));
    const QByteArray encoded = *NoteFile::bytes(*editor);
    double snapshot = 0, plain = 0;
    qsizetype size = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const QByteArray framed =
            NoteSnapshot{QStringLiteral("\\My Documents\\Plan.pwi"), *NoteFile::bytes(*editor)}
                .encode();
        const Clock::time_point t1 = Clock::now();
        QByteArray copy(encoded.constData(), encoded.size());
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(framed.constData());
        benchmark::DoNotOptimize(copy.constData());
        size = framed.size();
        snapshot += seconds(t1 - t0);
        plain += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    report(state, snapshot, plain, size);
}

// The worker's part against open, write, fsync, close, rename and a synced folder.
void BM_WriteSnapshot(benchmark::State& state) {
    QTemporaryDir dir;
    pf::Device::open(dir.path().toStdString());
    const QByteArray bytes =
        NoteSnapshot{QStringLiteral("\\My Documents\\Plan.pwi"),
                     *NoteCodec::encode(note(int(state.range(0)), int(state.range(1))))}
            .encode();
    const std::filesystem::path target = pf::Device::snapshotFolder() / "1.snapshot";
    const std::filesystem::path plainTarget = pf::Device::snapshotFolder() / "plain";
    const std::filesystem::path plainTemp = pf::Device::snapshotFolder() / "plain.tmp";
    pf::Device::replaceFile(target, bytes);
    double snapshot = 0, plain = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        const bool written = pf::Device::replaceFile(target, bytes);
        const Clock::time_point t1 = Clock::now();
        const int fd = ::open(plainTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const bool plainWritten =
            ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() &&
            ::fsync(fd) == 0;
        ::close(fd);
        ::rename(plainTemp.c_str(), plainTarget.c_str());
        const int folder = ::open(plainTarget.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(folder);
        ::close(folder);
        const Clock::time_point t2 = Clock::now();
        if (!written || !plainWritten)
            state.SkipWithError("write failed");
        snapshot += seconds(t1 - t0);
        plain += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    report(state, snapshot, plain, bytes.size());
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({2, 50})->Args({100, 2000})->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_TakeSnapshot)->Apply(sizes);
BENCHMARK(BM_WriteSnapshot)->Apply(sizes);

int main(int argc, char** argv) {
    return bench::runInApplication(argc, argv, InitRichInkDLL);
}
