/*
 * Walks folders depth first and gathers the path and stamp of each note it finds, for the index to
 * compare with what it holds. Both entry points return a map of their own, and one record of
 * entered folders serves a whole walk.
 */
#include "search/NoteCollector.hpp"

#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"
#include "model/NoteOrFolder.hpp"
#include "model/ScannedFolders.hpp"

NoteCollector::Stamps NoteCollector::below(const QString& folder, const std::atomic<bool>& stop) {
    Stamps notes;
    ScannedFolders entered;
    collect(folder, notes, entered, stop);
    return notes;
}

NoteCollector::Stamps NoteCollector::at(const QString& path, const std::atomic<bool>& stop) {
    // Once this is ruled out, a path that is gone leaves the map empty, which makes
    // IndexWorker::recheck() drop it from the index.
    if (pf::Storage::isFolder(path))
        return below(path, stop);
    Stamps notes;
    if (IsNote(path)) {
        if (const std::optional<pf::Storage::Stamp> stamp = pf::Storage::stamp(path))
            notes.insert(path, *stamp);
    }
    return notes;
}

void NoteCollector::collect(const QString& folder, Stamps& notes, ScannedFolders& entered,
                            const std::atomic<bool>& stop) {
    if (stop.load(std::memory_order_relaxed))
        return;
    // The entries the tree shows; as in its scan, a link back into a folder above is not
    // entered: no cycle traps it.
    pf::Storage::FileId id;
    const std::optional<std::vector<pf::Storage::Entry>> entries =
        pf::Storage::list(folder, &id, nullptr, IsNoteOrFolder);
    // Listing comes first because it supplies the id that enter() checks.
    if (!entries || !entered.enter(folder, id))
        return;
    for (const pf::Storage::Entry& entry : *entries) {
        const QString path = DevicePath(folder).child(entry.name).toString();
        if (entry.kind == pf::Storage::Kind::Folder) {
            // A set stop flag makes each remaining call return at once.
            collect(path, notes, entered, stop);
        } else if (const std::optional<pf::Storage::Stamp> stamp = pf::Storage::stamp(path)) {
            notes.insert(path, *stamp);
        }
    }
}
