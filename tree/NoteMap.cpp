#include "tree/NoteMap.hpp"

std::optional<QString> NoteMap::lookup(pf::TreeItem item) const {
    const auto found = paths_.constFind(item);
    if (found == paths_.cend())
        return std::nullopt;
    return *found;
}

pf::TreeItem NoteMap::itemOf(const QString& path) const {
    for (auto it = paths_.cbegin(); it != paths_.cend(); ++it) {
        if (it.value() == path)
            return it.key();
    }
    return {};
}

void NoteMap::removeAll() {
    const qsizetype size = paths_.size();
    paths_.clear();
    paths_.reserve(size);
}
