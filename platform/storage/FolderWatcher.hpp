#pragma once

#include "platform/storage/Storage.hpp"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

class QSocketNotifier;

namespace pf {

/// Tells when entries are added to, removed from or renamed in folders of the storage,
/// whichever program changes them.
///
/// Folders are watched through the kernel's file notifications (inotify, on a descriptor of
/// the watcher's own, read on the event loop), at most
/// `watchBudget()` of them, the shallowest first, so that a huge tree leaves watches for other
/// programs. The folders past the budget, or refused by the kernel, are polled instead: every
/// `PollIntervalMs` their stamps (inode, modification and change times) are compared with the
/// last ones. A folder reached by several paths (through links) is watched once and reported
/// under each of its paths. When the kernel's queue overflows, every folder is reported.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    struct Folder {
        QString path;
        Storage::FileId id;
    };

    static constexpr int PollIntervalMs = 2000;

    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    /// Watches exactly `folders` from now on: new ones are added, the others let go. With
    /// `listedFrom` (listingStarts() read before the folders were listed), a new folder whose
    /// entries changed since then is reported: what came between its listing and its watch
    /// is not missed. That look comes right after, on the event loop, a few thousand
    /// folders at a time, so a start shows its tree first.
    void setFolders(std::vector<Folder> folders, std::int64_t listedFrom = 0);
    /// How many new folders are still to be looked at for a change since their listing.
    int pendingLooks() const { return static_cast<int>(looks_.size() - looked_); }
    /// The time to give setFolders, read before a listing: the coarse clock the file systems
    /// stamp a folder's changes with, so a change after this reading is never stamped before.
    static std::int64_t listingStarts();
    /// How many folders the kernel watches, and how many are polled.
    int watchedCount() const { return static_cast<int>(watched_.size()); }
    int polledCount() const { return static_cast<int>(polled_.size()); }
    /// True when the kernel let go of a watch (its folder went) since the last setFolders:
    /// giving the same folders again would watch that one anew.
    bool lostWatch() const { return lostWatch_; }

    /// The most folders one watcher asks the kernel to watch: half the user's inotify limit
    /// (`/proc/sys/fs/inotify/max_user_watches`), unless set.
    static int watchBudget();
    /// Sets the budget (for tests and measurements); 0 returns to the kernel's limit.
    static void setWatchBudget(int folders);

signals:
    /// Entries of `folder` (a device path) changed, or the folder itself went.
    void folderChanged(const QString& folder);

private:
    void report(Storage::FileId id);
    void readEvents();
    void poll();
    void startPolling(Storage::FileId id);
    /// Looks at the next folders waiting since setFolders for a change since their listing.
    void lookForChanges();
    /// True when the folder at `host` changed since `listedFrom`, or is gone.
    static bool changedSince(const std::string& host, std::int64_t listedFrom);
    QString firstPath(Storage::FileId id) const;

    int inotify_ = -1;
    bool lostWatch_ = false;
    QSocketNotifier* notifier_ = nullptr;
    QTimer pollTimer_;
    QTimer lookTimer_;
    struct Look {
        Storage::FileId id;
        std::string host; // as a string alone: a path also holds its parsed components
        std::int64_t listedFrom;
    };
    std::vector<Look> looks_; // the folders to look at, from looks_[looked_] on
    std::size_t looked_ = 0;
    QHash<Storage::FileId, QStringList> paths_;     // every folder, under its paths
    QHash<Storage::FileId, int> watched_;           // watched by the kernel: the watch
    QHash<int, Storage::FileId> idOfWatch_;         // the reverse of watched_
    QHash<Storage::FileId, Storage::Stamp> polled_; // polled: the stamp last seen
};

} // namespace pf
