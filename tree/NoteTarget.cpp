#include "tree/NoteTarget.hpp"

#include "model/IsNote.hpp"
#include "model/PathParts.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tree/NoteMap.hpp"

std::optional<NoteTarget> NoteTargetOf(const pf::TreeControl& tree, const NoteMap& noteMap,
                                       pf::TreeItem at) {
    const std::optional<QString> path = noteMap.lookup(at);
    if (!path)
        return std::nullopt;
    if (const pf::TreeItem parent = tree.parentItem(at)) {
        const std::optional<QString> parentPath = noteMap.lookup(parent);
        if (!parentPath)
            return std::nullopt;
        return NoteTarget{parent, *parentPath};
    }
    if (IsNote(*path))
        return NoteTarget{{}, FolderOf(*path)};
    return NoteTarget{at, *path};
}
