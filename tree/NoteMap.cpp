#include "tree/NoteMap.hpp"

std::optional<QString> NoteMap::lookup(pf::TreeItem item) const {
    const auto found = paths_.constFind(item);
    if (found == paths_.cend())
        return std::nullopt;
    return *found;
}
