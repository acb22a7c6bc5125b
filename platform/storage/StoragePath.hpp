#pragma once

#include "platform/storage/UniqueFd.hpp"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pf {

/// A checked device path, split into the host (UTF-8) names of its components.
///
/// Folders are opened one component at a time from the storage root. A component is a checked
/// name (never "..", never a separator), so a path leads outside the storage root only through
/// a symbolic link that someone placed in it, which is followed as a file manager does.
class StoragePath {
public:
    /// Checks and splits a device path; nullopt when any component is refused.
    static std::optional<StoragePath> parse(const QString& devicePath);

    /// True for "\" itself.
    bool isRoot() const { return parts_.empty(); }
    /// The last component's host name (empty for the root).
    const std::string& leaf() const;
    /// The host path below the current device's storage root.
    std::filesystem::path host() const;

    /// Opens the folder this path names; invalid with errno set on failure.
    UniqueFd openFolder() const { return openPrefix(parts_.size()); }
    /// Opens the folder that holds the last component (the root for the root itself).
    UniqueFd openParent() const { return openPrefix(parts_.empty() ? 0 : parts_.size() - 1); }

private:
    UniqueFd openPrefix(std::size_t count) const;

    std::vector<std::string> parts_;
};

} // namespace pf
