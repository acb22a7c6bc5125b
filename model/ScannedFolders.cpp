/*
 * Maps each entered folder's path to its file system id, the scan that last entered it and its
 * listing order, so that a scan can recognise a link leading back up. A scan gathers idsAbove()
 * once, then takes each folder through visit(), its listing and enterBelow(); enter() joins these
 * steps without a listing. A rescan is bracketed by startRescan() and finishRescan(), which tell
 * old entries by their scan number.
 */
#include "model/ScannedFolders.hpp"

#include "model/DevicePath.hpp"

#include <algorithm>
#include <atomic>

namespace {

// The last revision given to any table: every change takes a new one.
std::atomic<std::uint64_t> lastRevision{0};

// The folder that holds `path`, "\" for a folder of the device root; empty for the root.
QString parentOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'\\');
    // Unlike in DevicePath::parent(), the root is not its own parent, so the climb in idsAbove()
    // gets past it: "\A\B", "\A", "\", then empty.
    if (cut == 0 && path.size() > 1)
        return QStringLiteral("\\");
    return cut < 0 ? QString() : path.left(cut);
}

} // namespace

ScannedFolders::ScannedFolders() {
    changed();
}

void ScannedFolders::changed() {
    // The counter is shared by all tables and atomic, so even two new, empty tables get different
    // numbers.
    revision_ = ++lastRevision;
}

pf::ListingOrder& ScannedFolders::Visit::lastOrder() {
    return entered_ ? entered_->order : fresh_;
}

bool ScannedFolders::enter(const QString& folder, pf::Storage::FileId id) {
    const std::vector<pf::Storage::FileId> above = idsAbove(folder);
    Visit at = visit(folder);
    return enterBelow(at, id, above);
}

std::vector<pf::Storage::FileId> ScannedFolders::idsAbove(const QString& folder) const {
    std::vector<pf::Storage::FileId> above;
    for (QString path = parentOf(folder);;) {
        const auto it = ids_.constFind(path);
        // A folder a rescan has not entered again is not above anything yet.
        if (it == ids_.constEnd() || it->scan != scan_)
            return above;
        above.push_back(it->id);
        path = parentOf(path);
    }
}

ScannedFolders::Visit ScannedFolders::visit(const QString& folder) {
    const auto it = ids_.find(folder);
    // The Visit keeps a reference to `folder` and a pointer into the table, so the caller's string
    // must outlive it.
    return Visit(folder, it == ids_.end() ? nullptr : &it.value());
}

bool ScannedFolders::enterBelow(Visit& visit, pf::Storage::FileId id,
                                std::span<const pf::Storage::FileId> above) {
    // Tested before anything is written, so a refused folder leaves the table as it was.
    if (std::find(above.begin(), above.end(), id) != above.end())
        return false;
    if (!visit.entered_) {
        ids_.insert(visit.folder_, {id, scan_, std::move(visit.fresh_)});
        changed();
    } else {
        // The same id again is no change: the revision stays, and only the scan number is renewed,
        // which carries the entry through finishRescan().
        if (visit.entered_->id != id)
            changed();
        visit.entered_->id = id;
        visit.entered_->scan = scan_;
    }
    return true;
}

void ScannedFolders::startRescan() {
    ++scan_;
}

void ScannedFolders::finishRescan() {
    const qsizetype before = ids_.size();
    // If startRescan() raised the number from 3 to 4, entries entered again carry 4 and stay,
    // while those still at 3 go.
    ids_.removeIf([this](const auto& entry) { return entry.value().scan != scan_; });
    if (ids_.size() != before)
        changed();
}

void ScannedFolders::forgetBelow(const QString& folder) {
    bool removed = false;
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (DevicePath(it.key()).isWithin(DevicePath(folder))) {
            it = ids_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        changed();
}

std::optional<pf::Storage::FileId> ScannedFolders::idOf(const QString& folder) const {
    const auto it = ids_.constFind(folder);
    return it == ids_.constEnd() ? std::nullopt : std::optional(it->id);
}

void ScannedFolders::move(const QString& from, const QString& to) {
    // Moved entries wait here until the loop ends, because inserting into the table could
    // invalidate the iterator or bring a moved entry up again.
    QHash<QString, Entered> moved;
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (const std::optional<DevicePath> now =
                DevicePath(it.key()).movedUnder(DevicePath(from), DevicePath(to))) {
            moved.insert(now->toString(), std::move(it.value()));
            it = ids_.erase(it);
        } else {
            ++it;
        }
    }
    if (!moved.isEmpty()) {
        // An entry already recorded at a destination path is replaced by the moved one.
        ids_.insert(moved);
        changed();
    }
}
