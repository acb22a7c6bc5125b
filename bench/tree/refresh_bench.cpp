// Refresh of the notes tree (scan and tree) against a bare walk of the same folders with the
// system calls alone: each folder opened with openat relative to its parent, read with
// getdents64, notes told by their names; no Qt, none of the code under test. Two trees:
// 100,000 notes in 10,000 folders (100 folders of 100 folders of 10 notes, with three other
// files in each folder), and a chain of 800 nested folders with a note in each. "ratio" is
// Refresh's time over the walk's; "bytes_per_item" the heap a tree item takes.
#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "bench/NoteFolders.hpp"
#include "bench/ShownTree.hpp"
#include "bench/TemporaryDevice.hpp"
#include "bench/Timing.hpp"
#include "platform/device/Device.hpp"
#include "tree/CQuilleryView.hpp"
#include "tree/LiveTree.hpp"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::DocumentsRoot;
using bench::heapInUse;
using bench::seconds;
using bench::touch;

const QString ChainRoot = QStringLiteral("\\Chain");
const QString EmptyRoot = QStringLiteral("\\Empty");
constexpr int ChainDepth = 800;
constexpr int Folders = 100;    // top level
constexpr int Subfolders = 100; // in each top-level folder
constexpr int Notes = 10;       // in each subfolder

// The tree on the host, made once per run.
void generate(const std::filesystem::path& storage) {
    std::filesystem::create_directories(storage / "Empty");
    bench::makeSubfolders(storage, Folders, Subfolders, [](const std::filesystem::path& sub) {
        for (int n = 0; n < Notes; ++n)
            touch(sub / bench::noteName(n));
        for (const char* other : {"readme.txt", "old.pwi.bak", "upper.PWI"})
            touch(sub / other);
    });
    std::filesystem::path link = storage / "Chain";
    for (int d = 0; d < ChainDepth; ++d) {
        link /= "f";
        std::filesystem::create_directories(link);
        touch(link / "n.pwi");
    }
}

// The plain walk: folders and notes under the folder open at `dir`, which it closes.
std::size_t bareWalk(int dir) {
    std::size_t found = 0;
    // On the heap: a chain of folders nests the walk hundreds deep. Left uninitialised, as the
    // kernel fills it: clearing 32 KB per folder would charge the walk for work it never needs.
    constexpr std::size_t size = 32768;
    const auto space = std::make_unique_for_overwrite<char[]>(size);
    char* buffer = space.get();
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buffer, size);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (entry->d_type == DT_DIR) {
                const int child =
                    ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    found += 1 + bareWalk(child);
            } else if (entry->d_type == DT_REG) {
                const std::size_t length = std::strlen(name);
                found += length > 4 && std::strcmp(name + length - 4, ".pwi") == 0;
            }
        }
    }
    ::close(dir);
    return found;
}

void BM_Refresh(benchmark::State& state) {
    const bool chain = state.range(0) == 1;
    const QString root = chain ? ChainRoot : DocumentsRoot;
    const std::filesystem::path host =
        pf::Device::storageRoot() / (chain ? "Chain" : "My Documents");
    CQuilleryDoc doc;
    doc.rootFolder = EmptyRoot;
    doc.ActiveFileName =
        chain ? ChainRoot + "\\f\\n.pwi" : DocumentsRoot + "\\Folder 99\\Sub 99\\Note 9.pwi";
    CQuilleryView view;
    bench::showTree(view, doc, QSize(240, 180));

    // Memory: the whole tree against the empty one.
    const std::size_t before = heapInUse();
    doc.rootFolder = root;
    doc.updateAllViews(nullptr, HINT_ROOT_CHANGED);
    QCoreApplication::processEvents();
    // The start's look at every new folder for changes since its listing runs on the event
    // loop after the tree shows: part of the start, neither of the tree's memory nor of a
    // Refresh of folders already watched.
    while (view.liveTree().watcher().pendingLooks() > 0)
        QCoreApplication::processEvents();
    const std::size_t after = heapInUse();
    const int items = view.treeControl().itemCount();
    if (items != (chain ? 2 * ChainDepth : Folders * (Subfolders * (Notes + 1) + 1)))
        state.SkipWithError("the tree is not the generated one");

    double refresh = 0, listing = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        view.Refresh();
        QCoreApplication::processEvents(); // the view shows the rebuilt tree
        const Clock::time_point t1 = Clock::now();
        const std::size_t listed =
            bareWalk(::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const Clock::time_point t2 = Clock::now();
        if (listed != std::size_t(items))
            state.SkipWithError("the listing and the tree differ");
        refresh += seconds(t1 - t0);
        listing += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    bench::reportAgainstBaseline(state, "refresh", refresh, "walk", listing);
    state.counters["items"] = items;
    state.counters["bytes_per_item"] = double(after - before) / items;
}

BENCHMARK(BM_Refresh)
    ->ArgName("chain")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    return bench::runOnTemporaryDevice(argc, argv, [] { generate(pf::Device::storageRoot()); });
}
