// Saving a note of 4 MB and of 12 MB through the editor and the storage, fsync included,
// against writing the same bytes plainly: a temporary file in the same folder, written,
// fsynced, renamed over the note, and the folder fsynced. "ratio" is the save over that.
// BM_SaveChecked saves as the note pane does, looking at the note once more right before the
// rename for another program's change since the last save.
#include "bench/TemporaryDevice.hpp"
#include "bench/Timing.hpp"
#include "notepane/NoteFile.hpp"
#include "notepane/NoteFingerprint.hpp"
#include "platform/device/Device.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

using namespace pf::ink;

namespace {

using bench::Clock;
using bench::seconds;

// Tablet strokes (float coordinates, a pressure per point) until the note is `megabytes` big.
NoteContent noteOf(int megabytes) {
    QRandomGenerator random(5);
    NoteContent note;
    note.text = QStringLiteral("Minutes\nof a long meeting");
    const int points = megabytes * 1000000 / 12;
    for (int done = 0; done < points; done += 200) {
        Stroke s;
        double x = random.bounded(600.0), y = random.bounded(20000.0);
        for (int i = 0; i < 200; ++i) {
            x += random.bounded(4.0) - 2;
            y += random.bounded(4.0) - 2;
            s.points.push_back({float(x), float(y), float(0.2 + random.bounded(0.8))});
        }
        note.strokes.push_back(std::move(s));
    }
    return note;
}

// The plain save: the bytes into a new file beside the target, then renamed over it.
bool plainSave(const std::filesystem::path& folder, const QByteArray& bytes) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::openat(dir, ".plain.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    for (qsizetype at = 0; ok && at < bytes.size();) {
        const ssize_t done = ::write(fd, bytes.constData() + at, std::size_t(bytes.size() - at));
        ok = done > 0;
        at += done;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::renameat(dir, ".plain.tmp", dir, "plain.pwi") == 0;
    ok = ok && ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

void save(benchmark::State& state, bool checked) {
    const NoteContent note = noteOf(int(state.range(0)));
    const QByteArray bytes = *NoteCodec::encode(note);
    QWidget pane;
    InkEditor* editor = InkEditor::create(&pane);
    editor->setContent(note);
    const QString path = QStringLiteral("\\Saved.pwi");
    double save = 0, plain = 0;
    NoteFingerprint held;
    bool holding = false;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        NoteFingerprint written;
        const bool saved = NoteFile::write(path, *editor, NoteFile::Write::Replacing, &written,
                                           nullptr, checked && holding ? &held : nullptr);
        held = written;
        holding = saved;
        const Clock::time_point t1 = Clock::now();
        const bool copied = plainSave(pf::Device::storageRoot(), bytes);
        const Clock::time_point t2 = Clock::now();
        if (!saved || !copied)
            state.SkipWithError("a save failed");
        save += seconds(t1 - t0);
        plain += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    bench::reportAgainstBaseline(state, "save", save, "plain", plain);
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}

void BM_Save(benchmark::State& state) {
    save(state, false);
}

void BM_SaveChecked(benchmark::State& state) {
    save(state, true);
}

BENCHMARK(BM_Save)->ArgName("MB")->Arg(4)->Arg(12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveChecked)
    ->ArgName("MB")
    ->Arg(4)
    ->Arg(12)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnTemporaryDevice(argc, argv, InitRichInkDLL);
}
