#pragma once

#include <filesystem>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace testing_support {

/// Makes a folder read-only as `chmod a-w` does, until destruction. The superuser, whom the
/// mode does not stop, loses the right to override it (CAP_DAC_OVERRIDE) on the calling
/// thread meanwhile, so that it is refused as any user is. `isActive` is false where either
/// cannot be done.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
        std::error_code ec;
        old_ = std::filesystem::status(folder_, ec).permissions();
        if (ec)
            return;
        std::filesystem::permissions(folder_,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove, ec);
        if (ec)
            return;
        changed_ = true;
        overrideDropped_ = ::geteuid() == 0 && setOverride(false);
        active_ = ::geteuid() != 0 || overrideDropped_;
    }
    ~ReadOnlyFolder() {
        if (overrideDropped_)
            setOverride(true);
        std::error_code ec;
        if (changed_)
            std::filesystem::permissions(folder_, old_, ec);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool isActive() const { return active_; }

private:
    // Capabilities are per thread: the other threads of the program keep theirs.
    static bool setOverride(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        if (on)
            data[0].effective |= 1u << CAP_DAC_OVERRIDE;
        else
            data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    std::filesystem::path folder_;
    std::filesystem::perms old_{};
    bool changed_ = false;
    bool overrideDropped_ = false;
    bool active_ = false;
};

} // namespace testing_support
