#pragma once

#include "platform/tree/TreeItem.hpp"

#include <QString>

/// The note that Select Note marked for Copy Here and Move Here. There is one for the whole
/// program and it outlives any tree: its item may have left the tree by the time it is used,
/// while its path stays valid across a rebuild.
struct MarkedNote {
    QString MarkedNotePath;      ///< full path of the marked note; empty when none is marked
    pf::TreeItem MarkedNoteItem; ///< the item that was given the marked picture, or none

    /// The program's marked note.
    static MarkedNote& instance();
};
