#include "tree/NoteMap.hpp"

std::optional<QString> NoteMap::lookup(pf::TreeItem item) const {
    const auto found = paths_.constFind(item);
    if (found == paths_.cend())
        return std::nullopt;
    return *found;
}

void NoteMap::removeAll() {
    const qsizetype size = paths_.size();
    paths_.clear();
    paths_.reserve(size);
}
