#pragma once

#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <utility>

namespace testing_support {

/// One mount of the test's own, detached again at destruction (or at `release`). Needs the
/// right to mount; `isActive` is false where it is not given.
class Mount {
public:
    /// A file system of its own (tmpfs) of `size` (as tmpfs reads it: "1m", "64k") at `folder`:
    /// a device other than the rest of the storage's, and one that fills up soon.
    static Mount tmpfs(const std::filesystem::path& folder, const std::string& size) {
        const std::string options = "size=" + size;
        return Mount(folder, ::mount("quillery-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                     options.c_str()) == 0);
    }
    /// `folder` bound onto itself: a mount point, which the system refuses to move or remove,
    /// and a binding that can be made read-only on its own.
    static Mount bind(const std::filesystem::path& folder) { return bind(folder, folder); }
    /// The folder `from` shown at `onto` as well, which it covers: what a listing of the folder
    /// that holds `onto` cannot tell.
    static Mount bind(const std::filesystem::path& from, const std::filesystem::path& onto) {
        return Mount(onto, ::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0);
    }

    /// Nothing mounted.
    Mount() = default;
    Mount(Mount&& other) noexcept
        : folder_(std::move(other.folder_)), active_(std::exchange(other.active_, false)) {}
    Mount& operator=(Mount&&) = delete;
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() { release(); }

    bool isActive() const { return active_; }
    /// Makes what is mounted read-only, for the superuser too; false where it cannot be.
    bool remountReadOnly() const {
        return active_ && ::mount(nullptr, folder_.c_str(), nullptr,
                                  MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    void release() {
        if (active_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        active_ = false;
    }

private:
    Mount(const std::filesystem::path& folder, bool active) : folder_(folder), active_(active) {}

    std::filesystem::path folder_;
    bool active_ = false;
};

} // namespace testing_support
