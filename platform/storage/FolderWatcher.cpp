#include "platform/storage/FolderWatcher.hpp"

#include <QFile>
#include <algorithm>

namespace pf {

namespace {

int budgetSet = 0;

int kernelWatchLimit() {
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    bool ok = false;
    const int value = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt(&ok) : 0;
    return ok && value > 0 ? value : 8192; // the kernel's smallest default
}

} // namespace

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& host) {
        const auto it = idOfHost_.constFind(host);
        if (it != idOfHost_.constEnd())
            report(it.value());
    });
    pollTimer_.setInterval(PollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &FolderWatcher::poll);
}

FolderWatcher::~FolderWatcher() = default;

int FolderWatcher::watchBudget() {
    return budgetSet > 0 ? budgetSet : std::max(1, kernelWatchLimit() / 2);
}

void FolderWatcher::setWatchBudget(int folders) {
    budgetSet = std::max(0, folders);
}

QString FolderWatcher::firstPath(Storage::FileId id) const {
    const QStringList paths = paths_.value(id);
    return paths.isEmpty() ? QString() : paths.first();
}

void FolderWatcher::setFolders(std::vector<Folder> folders) {
    // Shallow folders first: with a budget smaller than the tree, the upper folders, which
    // people look at most, are the ones the kernel watches.
    std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        return a.path.count(u'\\') < b.path.count(u'\\');
    });
    QHash<Storage::FileId, QStringList> paths;
    std::vector<Storage::FileId> order;
    for (const Folder& folder : folders) {
        QStringList& list = paths[folder.id];
        if (list.isEmpty())
            order.push_back(folder.id);
        list.append(folder.path);
    }
    paths_ = std::move(paths);

    QStringList unwatch;
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (paths_.contains(it.key())) {
            ++it;
            continue;
        }
        unwatch.append(it.value());
        idOfHost_.remove(it.value());
        it = watched_.erase(it);
    }
    if (!unwatch.isEmpty())
        watcher_.removePaths(unwatch);
    for (auto it = polled_.begin(); it != polled_.end();)
        it = paths_.contains(it.key()) ? std::next(it) : polled_.erase(it);

    const int budget = watchBudget();
    QStringList hosts;
    for (const Storage::FileId id : order) {
        if (watched_.contains(id) || polled_.contains(id))
            continue;
        const std::optional<std::filesystem::path> host = Storage::hostPath(firstPath(id));
        if (host && static_cast<int>(watched_.size() + hosts.size()) < budget) {
            const QString hostPath = QString::fromStdString(host->string());
            hosts.append(hostPath);
            watched_.insert(id, hostPath);
            idOfHost_.insert(hostPath, id);
        } else {
            polled_.insert(id, Storage::stamp(firstPath(id)).value_or(Storage::Stamp{}));
        }
    }
    if (!hosts.isEmpty()) {
        // What the kernel refuses (its limit reached by other programs) is polled instead.
        for (const QString& refused : watcher_.addPaths(hosts)) {
            const Storage::FileId id = idOfHost_.take(refused);
            watched_.remove(id);
            polled_.insert(id, Storage::stamp(firstPath(id)).value_or(Storage::Stamp{}));
        }
    }
    if (polled_.isEmpty())
        pollTimer_.stop();
    else if (!pollTimer_.isActive())
        pollTimer_.start();
}

void FolderWatcher::report(Storage::FileId id) {
    const QStringList paths = paths_.value(id);
    for (const QString& path : paths)
        emit folderChanged(path);
}

void FolderWatcher::poll() {
    std::vector<Storage::FileId> changed;
    for (auto it = polled_.begin(); it != polled_.end(); ++it) {
        const Storage::Stamp now = Storage::stamp(firstPath(it.key())).value_or(Storage::Stamp{});
        if (now != it.value()) {
            it.value() = now;
            changed.push_back(it.key());
        }
    }
    for (const Storage::FileId id : changed)
        report(id);
}

} // namespace pf
