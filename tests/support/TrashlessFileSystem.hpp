#pragma once

#include "tests/support/Mount.hpp"

#include <filesystem>
#include <system_error>

namespace testing_support {

/// A small file system of its own (tmpfs) on which no trash can be had: mounted at `top`, whose
/// folder is then made read-only, so no `.Trash-<uid>` can be made there, while the folder
/// `inside()` below it (bound onto itself) stays writable. Any other file system holds the
/// home trash. Needs the right to mount; `isActive` is false where it is not given.
class TrashlessFileSystem {
public:
    explicit TrashlessFileSystem(const std::filesystem::path& top)
        : top_(top), inside_(top / "inside"), topMount_(Mount::tmpfs(top, "4m")),
          insideMount_(bindInside(topMount_, inside_)),
          active_(insideMount_.isActive() && topMount_.remountReadOnly()) {}

    bool isActive() const { return active_; }
    const std::filesystem::path& top() const { return top_; }
    /// A writable folder of that file system.
    const std::filesystem::path& inside() const { return inside_; }

private:
    // The folder made on the new file system and bound onto itself, before its top is made
    // read-only; an inactive mount where the top could not be mounted.
    static Mount bindInside(const Mount& top, const std::filesystem::path& inside) {
        if (!top.isActive())
            return Mount();
        std::error_code ec;
        std::filesystem::create_directory(inside, ec);
        return ec ? Mount() : Mount::bind(inside);
    }

    std::filesystem::path top_;
    std::filesystem::path inside_;
    // Declared in mounting order: the binding inside is detached before the top.
    Mount topMount_;
    Mount insideMount_;
    bool active_;
};

} // namespace testing_support
