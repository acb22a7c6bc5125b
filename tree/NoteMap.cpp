#include "tree/NoteMap.hpp"

#include "model/DevicePath.hpp"

QString NoteMap::Path::joined() const {
    return name.isEmpty() ? folder : DevicePath(folder).child(name).toString();
}

bool NoteMap::Path::operator==(const QString& path) const {
    if (name.isEmpty())
        return folder == path;
    // folder, a separator unless the folder ends in one, then name: compared in place.
    const qsizetype gap = folder.endsWith(u'\\') ? 0 : 1;
    return path.size() == folder.size() + gap + name.size() && path.startsWith(folder) &&
           (gap == 0 || path[folder.size()] == u'\\') && path.endsWith(name);
}

std::optional<QString> NoteMap::lookup(pf::TreeItem item) const {
    const auto found = paths_.constFind(item);
    if (found == paths_.cend())
        return std::nullopt;
    return found->joined();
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
