#pragma once

#include <filesystem>
#include <sys/mount.h>

namespace testing_support {

/// Makes a folder read-only as a read-only device is, for the superuser too: the folder is
/// bound onto itself and that binding remounted read-only, until destruction. Needs the right
/// to mount; `isActive` is false where it is not given.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const std::filesystem::path& folder) : folder_(folder) {
        if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        bound_ = true;
        active_ = ::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                          nullptr) == 0;
    }
    ~ReadOnlyMount() { lift(); }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool isActive() const { return active_; }
    /// Makes the folder writable again.
    void lift() {
        if (bound_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        bound_ = active_ = false;
    }

private:
    std::filesystem::path folder_;
    bool bound_ = false;
    bool active_ = false;
};

} // namespace testing_support
