/*
 * Collects changed folders from the watcher in a set, restarts one single-shot timer on each
 * change, and on its timeout emits the set sorted, or keeps it and retries.
 */
#include "tree/LiveTree.hpp"

#include <algorithm>

LiveTree::LiveTree(std::function<bool()> canUpdate, QObject* parent)
    : QObject(parent), canUpdate_(std::move(canUpdate)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LiveTree::deliver);
    connect(&watcher_, &pf::FolderWatcher::folderChanged, this, &LiveTree::changed);
}

void LiveTree::watch(const ScannedFolders& folders, std::int64_t listedFrom) {
    // A lost watch forces setFolders even at an unchanged revision.
    const bool same = folders.revision() == watchedRevision_ && !watcher_.lostWatch();
    watchedRevision_ = folders.revision();
    if (same)
        return;
    std::vector<pf::FolderWatcher::Folder> watched;
    watched.reserve(static_cast<std::size_t>(folders.size()));
    for (const QString& path : folders.paths())
        watched.push_back({path, *folders.idOf(path)});
    watcher_.setFolders(std::move(watched), listedFrom);
}

void LiveTree::changed(const QString& folder) {
    if (pending_.isEmpty())
        firstChange_.start();
    pending_.insert(folder);
    // A change 700 ms after the first leaves 100, so the timer runs 100 ms, not 150; past 800 ms
    // the clamp gives 0.
    const qint64 left = LatestMs - firstChange_.elapsed();
    timer_.start(static_cast<int>(std::clamp<qint64>(left, 0, QuietMs)));
}

void LiveTree::deliver() {
    if (pending_.isEmpty())
        return;
    if (canUpdate_ && !canUpdate_()) {
        timer_.start(QuietMs);
        return;
    }
    QStringList folders(pending_.begin(), pending_.end());
    // Emptied before the emit, so a change reported while the slots run starts a new batch.
    pending_.clear();
    folders.sort();
    emit foldersChanged(folders);
}
