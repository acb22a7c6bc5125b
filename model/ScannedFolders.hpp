#pragma once

#include "platform/storage/Storage.hpp"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

/// The folders a scan of the tree entered, shown or not, with which folder of the file system
/// each one is and the order its listing had. A link that leads back into a folder above it (a
/// cycle) is not entered, so no link can trap a scan; two links to one folder elsewhere both
/// show it, as in a file manager.
class ScannedFolders {
    struct Entered;

public:
    /// A folder a scan is about to list, looked up once for the listing and enterBelow(): valid
    /// until the table changes.
    class Visit {
    public:
        /// The order of the folder's last listing, for listing it again; empty for a folder
        /// not entered before. The listing keeps it up to date.
        pf::ListingOrder& lastOrder();

    private:
        friend class ScannedFolders;
        Visit(const QString& folder, Entered* entered) : folder_(folder), entered_(entered) {}
        const QString& folder_;
        Entered* entered_;       ///< null for a folder not entered before
        pf::ListingOrder fresh_; ///< its order then
    };

    ScannedFolders();

    /// Records that the scan enters `folder`, which is `id`; false (nothing recorded) when
    /// `folder` leads back into a folder above it that the scan entered.
    bool enter(const QString& folder, pf::Storage::FileId id);
    /// The ids of the entered folders above `folder`, up to the first one not entered: what
    /// enter() compares `folder` with. A scan going down gathers them once at its start and
    /// adds each folder it enters while it is inside (a few, looked through one by one).
    std::vector<pf::Storage::FileId> idsAbove(const QString& folder) const;
    /// Looks `folder` up for a scan that lists it, then enters it with enterBelow().
    Visit visit(const QString& folder);
    /// enter() with those ids known: records the folder of `visit` as `id`, with the order of
    /// its listing, unless `id` is among `above`.
    bool enterBelow(Visit& visit, pf::Storage::FileId id,
                    std::span<const pf::Storage::FileId> above);
    /// Starts a scan that enters every folder anew (a Refresh): the folders it does not enter
    /// again are forgotten by finishRescan(). Until then they stay, though no longer above
    /// anything, so that a scan of folders that did not change adds nothing and removes nothing.
    void startRescan();
    void finishRescan();
    /// Forgets `folder` and every folder below it (they left the storage or are scanned anew).
    void forgetBelow(const QString& folder);
    /// Follows a rename: `from` and the folders below it are now at `to` and below it.
    void move(const QString& from, const QString& to);
    bool contains(const QString& folder) const { return ids_.contains(folder); }
    /// Which file system folder `folder` is; nullopt when the scan did not enter it.
    std::optional<pf::Storage::FileId> idOf(const QString& folder) const;
    /// Every entered folder's path.
    QStringList paths() const { return ids_.keys(); }
    int size() const { return static_cast<int>(ids_.size()); }
    /// A number that changes with every change of the folders or their ids, never the same
    /// for two tables that differ: a copy keeps it until either of them changes.
    std::uint64_t revision() const { return revision_; }

private:
    struct Entered {
        pf::Storage::FileId id;
        std::uint32_t scan = 0; ///< the scan that entered the folder last
        pf::ListingOrder order; ///< of the listing it was entered with
    };
    void changed();

    QHash<QString, Entered> ids_;
    std::uint32_t scan_ = 0; ///< the scan going on, or the last one
    std::uint64_t revision_ = 0;
};
