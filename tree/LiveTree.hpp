#pragma once

#include "model/ScannedFolders.hpp"
#include "platform/storage/FolderWatcher.hpp"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>

/// Keeps the tree live: watches every folder a scan entered and, when folders change (another
/// program, or this one, adds, removes or renames entries), hands them over as one batch.
///
/// Changes are folded: a batch goes out once no change came for `QuietMs`, and no later than
/// `LatestMs` after its first change, so a sync tool that brings a thousand notes at once gives
/// one update. While the tree cannot be updated (a label being edited, a prompt waiting for
/// its answer), the batch waits.
class LiveTree : public QObject {
    Q_OBJECT
public:
    static constexpr int QuietMs = 150;
    static constexpr int LatestMs = 800;

    /// `canUpdate` says whether a batch may be handed over now.
    explicit LiveTree(std::function<bool()> canUpdate, QObject* parent = nullptr);

    /// Watches exactly the folders in `folders`; nothing to do when the watcher watches them
    /// already (a Refresh of a tree that did not change). `listedFrom`, the watcher's
    /// listingStarts() read before the scan, lets a folder that changed since it was listed
    /// come in as changed.
    void watch(const ScannedFolders& folders, std::int64_t listedFrom = 0);
    const pf::FolderWatcher& watcher() const { return watcher_; }

signals:
    /// The folders (device paths) whose entries changed since the last batch, each once.
    void foldersChanged(const QStringList& folders);

private:
    void changed(const QString& folder);
    void deliver();

    std::function<bool()> canUpdate_;
    std::uint64_t watchedRevision_ = 0; ///< the revision of the folders last given to watch()
    pf::FolderWatcher watcher_;
    QTimer timer_;
    QElapsedTimer firstChange_;
    QSet<QString> pending_;
};
