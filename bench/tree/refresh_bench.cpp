// Refresh of the notes tree (scan and tree) against a bare recursive listing of the same
// folders through the storage (the same directory reads, no tree). The tree: 100,000 notes in
// 10,000 folders (100 folders of 100 folders of 10 notes), with three other files in each
// folder. The "ratio" counter is Refresh's time over the listing's; the goal is at most 1.5.
#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "platform/device/Device.hpp"
#include "platform/storage/Storage.hpp"
#include "tree/CQuilleryView.hpp"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <malloc.h>

namespace {

using Clock = std::chrono::steady_clock;

const QString Root = QStringLiteral("\\My Documents");
const QString EmptyRoot = QStringLiteral("\\Empty");
constexpr int Folders = 100;    // top level
constexpr int Subfolders = 100; // in each top-level folder
constexpr int Notes = 10;       // in each subfolder

void touch(const std::filesystem::path& path) {
    std::ofstream(path, std::ios::binary).put('x');
}

// The tree on the host, made once per run.
void generate(const std::filesystem::path& storage) {
    const std::filesystem::path root = storage / "My Documents";
    std::filesystem::create_directories(storage / "Empty");
    for (int f = 0; f < Folders; ++f) {
        const std::filesystem::path folder = root / ("Folder " + std::to_string(f));
        for (int s = 0; s < Subfolders; ++s) {
            const std::filesystem::path sub = folder / ("Sub " + std::to_string(s));
            std::filesystem::create_directories(sub);
            for (int n = 0; n < Notes; ++n)
                touch(sub / ("Note " + std::to_string(n) + ".pwi"));
            for (const char* other : {"readme.txt", "old.pwi.bak", "upper.PWI"})
                touch(sub / other);
        }
    }
}

// What Refresh reads, with nothing built: every folder listed, paths formed, notes tested.
std::size_t listAll(const QString& folder) {
    std::size_t found = 0;
    if (const auto entries = pf::Storage::list(folder)) {
        for (const pf::Storage::Entry& entry : *entries) {
            QString path = folder + u'\\' + entry.name;
            if (entry.kind == pf::Storage::Kind::Folder)
                found += 1 + listAll(path);
            else if (entry.kind == pf::Storage::Kind::File && path.endsWith(u".pwi"))
                ++found;
            benchmark::DoNotOptimize(path);
        }
    }
    return found;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

void BM_Refresh(benchmark::State& state) {
    CQuilleryDoc doc;
    doc.rootFolder = EmptyRoot;
    doc.ActiveFileName = Root + "\\Folder 99\\Sub 99\\Note 9.pwi";
    CQuilleryView view;
    view.attachTo(&doc);
    view.resize(240, 180);
    view.show();
    view.onInitialUpdate();
    QCoreApplication::processEvents();

    // Memory: the whole tree against the empty one.
    const std::size_t before = heapInUse();
    doc.rootFolder = Root;
    doc.updateAllViews(nullptr, HINT_ROOT_CHANGED);
    QCoreApplication::processEvents();
    const std::size_t after = heapInUse();
    const int items = view.treeControl().itemCount();
    if (items != Folders * (Subfolders * (Notes + 1) + 1))
        state.SkipWithError("the tree is not the generated one");

    double refresh = 0, listing = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        view.Refresh();
        QCoreApplication::processEvents(); // the view shows the rebuilt tree
        const Clock::time_point t1 = Clock::now();
        const std::size_t listed = listAll(Root);
        const Clock::time_point t2 = Clock::now();
        if (listed != std::size_t(items))
            state.SkipWithError("the listing and the tree differ");
        refresh += seconds(t1 - t0);
        listing += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const auto n = double(state.iterations());
    state.counters["refresh_ms"] = refresh / n * 1e3;
    state.counters["listing_ms"] = listing / n * 1e3;
    state.counters["ratio"] = refresh / listing;
    state.counters["items"] = items;
    state.counters["bytes_per_item"] = double(after - before) / items;
}

BENCHMARK(BM_Refresh)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir device;
    if (!device.isValid() || !pf::Device::open(device.path().toStdString()))
        return 1;
    generate(pf::Device::storageRoot());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
