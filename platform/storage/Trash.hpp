#pragma once

#include "platform/storage/UniqueFd.hpp"

#include <filesystem>
#include <string>

namespace pf {

/// The desktop's trash as the freedesktop.org Trash standard lays it out: a trashed
/// entry is renamed into `files/` beside an `info/<name>.trashinfo` that records where it was
/// and when, so a file manager can restore it.
///
/// An entry goes only to a trash on its own file system, found in this order: the home trash
/// (`$XDG_DATA_HOME/Trash`, by default `~/.local/share/Trash`), then at the top folder of the
/// entry's file system an administrator's `.Trash/<uid>` (a sticky `.Trash`, no link) or
/// the user's own `.Trash-<uid>`, made when missing.
class Trash {
public:
    /// The trash for entries on the file system `device`, found or made; invalid (with errno
    /// EXDEV when none can be had there) on failure. `hostPath` is where the entry lies.
    static Trash find(dev_t device, const std::filesystem::path& hostPath);

    bool isValid() const { return files_.isValid() && info_.isValid(); }

    /// Moves `name` of the open folder `folder` (the host entry `hostPath`, a regular file
    /// when `isFile`) into the trash, under a name no other trashed entry has. False with
    /// errno set; the entry then stays where it was and no info file is left.
    bool put(int folder, const std::string& name, const std::filesystem::path& hostPath,
             bool isFile) const;

private:
    Trash(UniqueFd files, UniqueFd info, std::filesystem::path top);
    /// Opens the `files` and `info` folders of the trash folder `trash`, making them when
    /// missing. `top` is the folder that info paths are relative to (empty: absolute).
    static Trash open(int trash, std::filesystem::path top);
    /// What the info file's Path= holds: the host path, relative to the top folder for a trash
    /// there, with every byte but letters, digits, "-._~" and "/" percent-encoded.
    std::string infoPath(const std::filesystem::path& hostPath) const;

    UniqueFd files_;
    UniqueFd info_;
    std::filesystem::path top_;
};

} // namespace pf
