#pragma once

#include <filesystem>
#include <sys/mount.h>
#include <system_error>

namespace testing_support {

/// A small file system of its own (tmpfs) on which no trash can be had: mounted at `top`, whose
/// folder is then made read-only, so no `.Trash-<uid>` can be made there, while the folder
/// `inside()` below it (bound onto itself) stays writable. Any other file system holds the
/// home trash. Needs the right to mount; `isActive` is false where it is not given.
class TrashlessFileSystem {
public:
    explicit TrashlessFileSystem(const std::filesystem::path& top)
        : top_(top), inside_(top / "inside") {
        if (::mount("quillery-test", top_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0)
            return;
        mountedTop_ = true;
        std::error_code ec;
        std::filesystem::create_directory(inside_, ec);
        if (ec || ::mount(inside_.c_str(), inside_.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        mountedInside_ = true;
        active_ =
            ::mount(nullptr, top_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~TrashlessFileSystem() {
        if (mountedInside_)
            ::umount2(inside_.c_str(), MNT_DETACH);
        if (mountedTop_)
            ::umount2(top_.c_str(), MNT_DETACH);
    }
    TrashlessFileSystem(const TrashlessFileSystem&) = delete;
    TrashlessFileSystem& operator=(const TrashlessFileSystem&) = delete;

    bool isActive() const { return active_; }
    const std::filesystem::path& top() const { return top_; }
    /// A writable folder of that file system.
    const std::filesystem::path& inside() const { return inside_; }

private:
    std::filesystem::path top_;
    std::filesystem::path inside_;
    bool mountedTop_ = false;
    bool mountedInside_ = false;
    bool active_ = false;
};

} // namespace testing_support
