/*
 * Stores paths in an array indexed by item slot, so a lookup by item reads one entry, while a
 * search by path walks the array. The handle kept in each entry tells a current item from an
 * earlier one in the same slot. Methods that fill or empty a slot also adjust size_, which counts
 * occupied slots, not the array's length.
 */
#include "tree/NoteMap.hpp"

#include "model/DevicePath.hpp"

QString NoteMap::Path::joined() const {
    return name.isEmpty() ? folder : DevicePath(folder).child(name).toString();
}

bool NoteMap::Path::operator==(const QString& path) const {
    return name.isEmpty() ? folder == path : DevicePath::joins(path, folder, name);
}

void NoteMap::set(pf::TreeItem item, const QString& folder, QString name) {
    if (!item)
        return;
    const std::uint32_t slot = item.slot();
    if (slot >= paths_.size())
        paths_.resize(slot + 1);
    Path& entry = paths_[slot];
    if (entry.item != item)
        size_ += entry.item ? 0 : 1; // an entry of a removed item is taken over
    entry.item = item;
    entry.folder = folder;
    entry.name = std::move(name);
}

const NoteMap::Path* NoteMap::find(pf::TreeItem item) const {
    const std::uint32_t slot = item.slot();
    if (!item || slot >= paths_.size() || paths_[slot].item != item)
        return nullptr;
    return &paths_[slot];
}

std::optional<QString> NoteMap::lookup(pf::TreeItem item) const {
    const Path* entry = find(item);
    if (!entry)
        return std::nullopt;
    return entry->joined();
}

pf::TreeItem NoteMap::itemOf(const QString& path) const {
    for (std::uint32_t slot = 0; slot < paths_.size(); ++slot) {
        const Path& entry = paths_[slot];
        // Empty slots are skipped first: their blank path would otherwise match an empty `path`.
        if (entry.item && entry == path)
            return entry.item;
    }
    return {};
}

void NoteMap::remove(pf::TreeItem item) {
    if (find(item)) {
        // The slot is blanked in place, since erasing it would shift later entries away from their
        // items' slots.
        paths_[item.slot()] = Path();
        --size_;
    }
}

void NoteMap::removeUnless(const std::function<bool(pf::TreeItem)>& live) {
    for (std::uint32_t slot = 0; slot < paths_.size(); ++slot) {
        Path& entry = paths_[slot];
        if (entry.item && !live(entry.item)) {
            entry = Path();
            --size_;
        }
    }
}
