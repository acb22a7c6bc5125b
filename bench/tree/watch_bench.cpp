// The cost of keeping the 100,000-note tree (10,000 folders of 10 notes, in 100 folders) live.
//
// BM_WatchTree: what watching adds to a start: the tree's FolderWatcher taking every scanned
// folder (10,101 of them) against the plain system calls (one inotify_add_watch per folder on a
// bare inotify descriptor); also the scan itself, so that the start with and without watching can
// be put side by side, and the heap the watcher holds per folder once it has taken them. Right
// after, on the event loop, each new folder is looked at for a change since its listing
// (look_ms; what it holds for that is in the heap figure until then), counted apart and
// together with the watch against the same system calls.
// BM_OutsideChange: the time from another program creating (or removing) a note in a listed
// folder to the tree showing it, against the time the kernel takes to report the same change
// on a bare inotify descriptor. The tree waits LiveTree::QuietMs after the last report on
// purpose, to fold bursts: that wait is most of the figure.
#include "app/CQuilleryDoc.hpp"
#include "bench/NoteFolders.hpp"
#include "bench/ShownTree.hpp"
#include "bench/TemporaryDevice.hpp"
#include "bench/Timing.hpp"
#include "platform/device/Device.hpp"
#include "platform/storage/FolderWatcher.hpp"
#include "tree/CQuilleryView.hpp"
#include "tree/LiveTree.hpp"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::DocumentsRoot;
using bench::heapInUse;
using bench::seconds;
using bench::touch;

constexpr int Folders = 100;
constexpr int Subfolders = 100;
constexpr int Notes = 10;
// The tree pane's size, as in the tree's other benchmark.
constexpr QSize TreeSize(240, 180);

void generate(const std::filesystem::path& storage) {
    bench::makeSubfolders(storage, Folders, Subfolders, [](const std::filesystem::path& sub) {
        for (int n = 0; n < Notes; ++n)
            touch(sub / bench::noteName(n));
    });
}

// Every folder of the generated tree, as device paths with their host paths.
std::vector<pf::FolderWatcher::Folder> allFolders(std::vector<std::string>& hosts) {
    std::vector<pf::FolderWatcher::Folder> folders;
    const auto add = [&](const QString& path) {
        pf::Storage::FileId id;
        pf::Storage::list(path, &id);
        folders.push_back({path, id});
        hosts.push_back(pf::Storage::hostPath(path)->string());
    };
    add(DocumentsRoot);
    for (int f = 0; f < Folders; ++f) {
        const QString folder = DocumentsRoot + QStringLiteral("\\Folder %1").arg(f);
        add(folder);
        for (int s = 0; s < Subfolders; ++s)
            add(folder + QStringLiteral("\\Sub %1").arg(s));
    }
    return folders;
}

void BM_WatchTree(benchmark::State& state) {
    std::vector<std::string> hosts;
    // As the tree gives them: with the time their listing began, so that each new watch also
    // looks whether its folder changed since.
    const std::int64_t listedFrom = pf::FolderWatcher::listingStarts();
    const std::vector<pf::FolderWatcher::Folder> folders = allFolders(hosts);

    // The scan alone, for the start without watching.
    CQuilleryDoc doc;
    doc.rootFolder = DocumentsRoot;
    CQuilleryView view;
    bench::showTree(view, doc, TreeSize);
    const Clock::time_point s0 = Clock::now();
    view.Refresh();
    const double scan = seconds(Clock::now() - s0);

    double watching = 0, looking = 0, plain = 0;
    std::size_t heap = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        const Clock::time_point t0 = Clock::now();
        {
            pf::FolderWatcher watcher;
            watcher.setFolders(folders, listedFrom);
            const Clock::time_point t1 = Clock::now();
            heap = heapInUse() - before;
            // The look at each folder for a change since its listing, right after on the
            // event loop.
            while (watcher.pendingLooks() > 0)
                QCoreApplication::processEvents();
            looking += seconds(Clock::now() - t1);
            if (watcher.watchedCount() != int(folders.size()))
                state.SkipWithError("not every folder is watched (raise the inotify limit)");
            watching += seconds(t1 - t0);
            state.SetIterationTime(seconds(t1 - t0));
        }
        const Clock::time_point p0 = Clock::now();
        const int fd = ::inotify_init1(IN_CLOEXEC);
        for (const std::string& host : hosts)
            ::inotify_add_watch(fd, host.c_str(),
                                IN_ATTRIB | IN_MOVE | IN_CREATE | IN_DELETE | IN_DELETE_SELF);
        const Clock::time_point p1 = Clock::now();
        ::close(fd);
        plain += seconds(p1 - p0);
    }
    const auto n = double(state.iterations());
    state.counters["folders"] = double(folders.size());
    state.counters["scan_ms"] = scan * 1e3;
    state.counters["watch_ms"] = watching / n * 1e3;
    state.counters["look_ms"] = looking / n * 1e3;
    state.counters["inotify_ms"] = plain / n * 1e3;
    state.counters["ratio"] = watching / plain;
    state.counters["start_with_watch_ms"] = (scan + watching / n) * 1e3;
    state.counters["watch_and_look_ratio"] = (watching + looking) / plain;
    state.counters["heap_bytes_per_folder"] = double(heap) / double(folders.size());
}

void BM_OutsideChange(benchmark::State& state) {
    CQuilleryDoc doc;
    doc.rootFolder = DocumentsRoot;
    CQuilleryView view;
    bench::showTree(view, doc, TreeSize);
    const std::filesystem::path folder =
        pf::Device::storageRoot() / "My Documents" / "Folder 50" / "Sub 50";
    const std::filesystem::path note = folder / "From outside.pwi";
    const int items = view.treeControl().itemCount();

    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_DELETE);
    char events[4096];

    double tree = 0, kernel = 0;
    int changes = 0;
    for (auto _ : state) {
        for (const bool create : {true, false}) {
            const Clock::time_point t0 = Clock::now();
            if (create)
                touch(note);
            else
                std::filesystem::remove(note);
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, 1000);
            const Clock::time_point t1 = Clock::now();
            while (::read(fd, events, sizeof events) > 0) {
            }
            const int wanted = create ? items + 1 : items;
            while (view.treeControl().itemCount() != wanted)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const Clock::time_point t2 = Clock::now();
            kernel += seconds(t1 - t0);
            tree += seconds(t2 - t0);
            ++changes;
        }
        state.SetIterationTime(tree / changes);
    }
    ::close(fd);
    state.counters["tree_ms"] = tree / changes * 1e3;
    state.counters["inotify_ms"] = kernel / changes * 1e3;
    state.counters["ratio"] = tree / kernel;
    state.counters["quiet_ms"] = LiveTree::QuietMs;
}

BENCHMARK(BM_WatchTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OutsideChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnTemporaryDevice(argc, argv, [] { generate(pf::Device::storageRoot()); });
}
