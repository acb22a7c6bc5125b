#include "platform/storage/FolderWatcher.hpp"

#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <ctime>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pf {

namespace {

int budgetSet = 0;

// Entries added, removed or renamed, and the folder itself going.
constexpr std::uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

int kernelWatchLimit() {
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    bool ok = false;
    const int value = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt(&ok) : 0;
    return ok && value > 0 ? value : 8192; // the kernel's smallest default
}

} // namespace

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0) {
        notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
    }
    pollTimer_.setInterval(PollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &FolderWatcher::poll);
    lookTimer_.setSingleShot(true);
    connect(&lookTimer_, &QTimer::timeout, this, &FolderWatcher::lookForChanges);
}

FolderWatcher::~FolderWatcher() {
    delete notifier_;
    if (inotify_ >= 0)
        ::close(inotify_); // every watch goes with the descriptor
}

int FolderWatcher::watchBudget() {
    return budgetSet > 0 ? budgetSet : std::max(1, kernelWatchLimit() / 2);
}

void FolderWatcher::setWatchBudget(int folders) {
    budgetSet = std::max(0, folders);
}

QString FolderWatcher::firstPath(Storage::FileId id) const {
    const auto it = paths_.constFind(id);
    return it == paths_.constEnd() || it->isEmpty() ? QString() : it->first();
}

void FolderWatcher::startPolling(Storage::FileId id) {
    polled_.insert(id, Storage::stamp(firstPath(id)).value_or(Storage::Stamp{}));
}

std::int64_t FolderWatcher::listingStarts() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool FolderWatcher::changedSince(const std::string& host, std::int64_t listedFrom) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0)
        return true;
    // Adding, removing or renaming an entry moves the folder's change time on, and so does
    // moving the folder itself: another folder put in its place shows as changed too. (The
    // inode is not compared: a listing may take it from the directory entry, which a mount
    // point or an overlay gives otherwise than stat.)
    return std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec >= listedFrom;
}

void FolderWatcher::setFolders(std::vector<Folder> folders, std::int64_t listedFrom) {
    // Shallow folders first: with a budget smaller than the tree, the upper folders, which
    // people look at most, are the ones the kernel watches.
    // Each depth counted once, not at every comparison: deep paths are long.
    std::vector<std::pair<qsizetype, std::size_t>> byDepth;
    byDepth.reserve(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        byDepth.emplace_back(folders[i].path.count(u'\\'), i);
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QHash<Storage::FileId, QStringList> paths;
    paths.reserve(static_cast<qsizetype>(folders.size()));
    std::vector<Storage::FileId> order;
    for (const auto& [depth, at] : byDepth) {
        Folder& folder = folders[at];
        QStringList& list = paths[folder.id];
        if (list.isEmpty())
            order.push_back(folder.id);
        list.append(std::move(folder.path));
    }
    paths_ = std::move(paths);
    lostWatch_ = false;

    for (auto it = watched_.begin(); it != watched_.end();) {
        if (paths_.contains(it.key())) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(inotify_, it.value());
        idOfWatch_.remove(it.value());
        it = watched_.erase(it);
    }
    for (auto it = polled_.begin(); it != polled_.end();)
        it = paths_.contains(it.key()) ? std::next(it) : polled_.erase(it);

    const int budget = inotify_ >= 0 ? watchBudget() : 0;
    for (const Storage::FileId id : order) {
        if (watched_.contains(id) || polled_.contains(id))
            continue;
        std::optional<std::filesystem::path> host = Storage::hostPath(firstPath(id));
        // What the kernel refuses (its limit reached by other programs) is polled instead.
        const int watch = host && static_cast<int>(watched_.size()) < budget
                              ? ::inotify_add_watch(inotify_, host->c_str(), WatchedEvents)
                              : -1;
        if (watch < 0) {
            startPolling(id);
        } else {
            watched_.insert(id, watch);
            idOfWatch_.insert(watch, id);
        }
        // Looked at once it is watched (or its stamp for polling taken), so that no change
        // falls between the look and the watch.
        if (listedFrom && host)
            looks_.push_back({id, std::move(*host).native(), listedFrom});
    }
    if (polled_.isEmpty())
        pollTimer_.stop();
    else if (!pollTimer_.isActive())
        pollTimer_.start();
    if (pendingLooks() > 0)
        lookTimer_.start(0);
}

void FolderWatcher::lookForChanges() {
    // A few milliseconds of system calls per turn of the event loop.
    constexpr std::size_t PerTurn = 2000;
    std::vector<Storage::FileId> changed;
    for (const std::size_t end = std::min(looks_.size(), looked_ + PerTurn); looked_ < end;
         ++looked_) {
        const Look& look = looks_[looked_];
        // A folder let go meanwhile is not looked at.
        if (!paths_.contains(look.id))
            continue;
        if (changedSince(look.host, look.listedFrom))
            changed.push_back(look.id);
    }
    if (looked_ == looks_.size()) {
        looks_ = {}; // its room too: a start may have looked at thousands
        looked_ = 0;
    } else {
        lookTimer_.start(0);
    }
    for (const Storage::FileId id : changed)
        report(id);
}

void FolderWatcher::readEvents() {
    QList<Storage::FileId> changed;
    bool overflowed = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            const auto it = idOfWatch_.constFind(event->wd);
            if (it == idOfWatch_.constEnd())
                continue;
            const Storage::FileId id = it.value();
            if (!changed.contains(id))
                changed.append(id);
            if (event->mask & IN_IGNORED) {
                // The folder went (or its file system): the kernel dropped the watch.
                watched_.remove(id);
                idOfWatch_.remove(event->wd);
                lostWatch_ = true;
            }
        }
    }
    // Reports were lost: any folder may have changed.
    if (overflowed)
        changed = paths_.keys();
    for (const Storage::FileId id : changed)
        report(id);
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
