#pragma once

#include "platform/tree/TreeItem.hpp"

#include <QString>
#include <optional>

namespace pf {
class TreeControl;
}
class NoteMap;

/// Where a note made or copied "at" an item goes: the item it is shown under (null: the top
/// level) and the folder that receives its file.
struct NoteTarget {
    pf::TreeItem parent;
    QString folder;
};

/// The target for the item `at`: beside it, in its parent's folder; only a folder at the top
/// level takes the note inside, and a top-level note sends it to the root folder. Nullopt when
/// `at` or its parent has no path.
std::optional<NoteTarget> NoteTargetOf(const pf::TreeControl& tree, const NoteMap& noteMap,
                                       pf::TreeItem at);
