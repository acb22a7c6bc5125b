// `quillery --export NOTE OUT.png` of a note of 1,000,000 points (10,000 strokes of 100
// points over the page) against the same command on an empty note: the program's start and
// the PNG's writing are in both, so the ratio is what the ink costs. This is the figure a
// peer's command-line export is compared with.
#include "bench/DenseNote.hpp"
#include "platform/format/NoteCodec.hpp"

#include <QByteArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace pf::ink;

namespace {

// The export's page is 480 units wide: every point lies on it, so every point is drawn.
constexpr int PageWidth = 480;
constexpr int PageHeight = 600;

struct Notes {
    QTemporaryDir dir;
    std::string empty = dir.filePath(QStringLiteral("empty.pwi")).toStdString();
    std::string dense = dir.filePath(QStringLiteral("dense.pwi")).toStdString();
    std::string out = dir.filePath(QStringLiteral("out.png")).toStdString();
    Notes() {
        std::ofstream(empty, std::ios::binary); // 0 bytes: the empty note
        const QByteArray bytes =
            *NoteCodec::encode(bench::denseNote(1000000, PageWidth, PageHeight));
        std::ofstream(dense, std::ios::binary).write(bytes.constData(), bytes.size());
    }
};

Notes& notes() {
    static Notes made;
    return made;
}

// Runs the program's export once; false when it did not exit with 0.
bool exportOnce(const std::string& note, const std::string& out) {
    const char* program = QUILLERY_PROGRAM;
    std::string exportOption = "--export";
    std::vector<char*> argv{const_cast<char*>(program), exportOption.data(),
                            const_cast<char*>(note.c_str()), const_cast<char*>(out.c_str()),
                            nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ExportEmptyNoteToPng(benchmark::State& state) {
    Notes& n = notes();
    for (auto _ : state)
        if (!exportOnce(n.empty, n.out))
            state.SkipWithError("the export failed");
}

void BM_ExportMillionPointNoteToPng(benchmark::State& state) {
    Notes& n = notes();
    for (auto _ : state)
        if (!exportOnce(n.dense, n.out))
            state.SkipWithError("the export failed");
    state.counters["points"] = 1000000;
}

BENCHMARK(BM_ExportEmptyNoteToPng)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExportMillionPointNoteToPng)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Prints each run and, after both, the dense note's time as a multiple of the empty one's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const double seconds = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("Empty") != std::string::npos)
                empty_ = seconds;
            else if (empty_ > 0)
                std::printf("ratio: export of 1,000,000 points / export of an empty note = %.2f\n",
                            seconds / empty_);
        }
    }

private:
    double empty_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
