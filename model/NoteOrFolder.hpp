#pragma once

#include "model/IsNote.hpp"
#include "platform/storage/Storage.hpp"

#include <string_view>

/// What the tree shows of a folder, and the note search reads of it: its folders and its notes.
/// Made to be a listing's filter (pf::Storage::EntryFilter), so the other entries get no names.
inline bool IsNoteOrFolder(std::string_view hostName, pf::Storage::Kind kind) {
    return kind == pf::Storage::Kind::Folder ||
           (kind == pf::Storage::Kind::File && IsNote(hostName));
}
