#pragma once

#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace testing_support {

/// A file system of its own (tmpfs) of `size` (as tmpfs reads it: "1m", "64k") mounted at
/// `folder` until destruction: a device other than the rest of the storage's, and one that
/// fills up soon. Needs the right to mount; `isActive` is false where it is not given.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& folder, const std::string& size)
        : folder_(folder) {
        const std::string options = "size=" + size;
        active_ = ::mount("quillery-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                          options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (active_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isActive() const { return active_; }

private:
    std::filesystem::path folder_;
    bool active_ = false;
};

} // namespace testing_support
