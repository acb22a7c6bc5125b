/*
 * Finds the destination from the item's place in the tree: anything nested yields its parent, and
 * only top-level items are told apart as note or folder.
 */
#include "tree/NoteTarget.hpp"

#include "model/DevicePath.hpp"
#include "model/IsNote.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tree/NoteMap.hpp"

std::optional<NoteTarget> NoteTargetOf(const pf::TreeControl& tree, const NoteMap& noteMap,
                                       pf::TreeItem at) {
    const std::optional<QString> path = noteMap.lookup(at);
    if (!path)
        return std::nullopt;
    if (const pf::TreeItem parent = tree.parentItem(at)) {
        const std::optional<QString> parentPath = noteMap.lookup(parent);
        // Stopping here keeps a nested item from being handled as a top-level one below.
        if (!parentPath)
            return std::nullopt;
        return NoteTarget{parent, *parentPath};
    }
    if (IsNote(*path))
        return NoteTarget{{}, DevicePath(*path).parent().toString()};
    return NoteTarget{at, *path};
}
