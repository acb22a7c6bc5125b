#include "search/NoteCollector.hpp"

#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"

NoteCollector::Stamps NoteCollector::below(const QString& folder) {
    Stamps notes;
    collect(folder, notes);
    return notes;
}

NoteCollector::Stamps NoteCollector::at(const QString& path) {
    if (pf::Storage::isFolder(path))
        return below(path);
    Stamps notes;
    if (IsNote(path)) {
        if (const std::optional<pf::Storage::Stamp> stamp = pf::Storage::stamp(path))
            notes.insert(path, *stamp);
    }
    return notes;
}

void NoteCollector::collect(const QString& folder, Stamps& notes) {
    const std::optional<std::vector<pf::Storage::Entry>> entries = pf::Storage::list(folder);
    if (!entries)
        return;
    for (const pf::Storage::Entry& entry : *entries) {
        const QString path = DevicePath(folder).child(entry.name).toString();
        if (entry.kind == pf::Storage::Kind::Folder) {
            collect(path, notes);
        } else if (entry.kind == pf::Storage::Kind::File && IsNote(entry.name)) {
            if (const std::optional<pf::Storage::Stamp> stamp = pf::Storage::stamp(path))
                notes.insert(path, *stamp);
        }
    }
}
