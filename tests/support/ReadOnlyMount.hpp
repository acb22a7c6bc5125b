#pragma once

#include "tests/support/Mount.hpp"

#include <filesystem>

namespace testing_support {

/// Makes a folder read-only as a read-only device is, for the superuser too: the folder is
/// bound onto itself and that binding remounted read-only, until destruction. Needs the right
/// to mount; `isActive` is false where it is not given.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const std::filesystem::path& folder)
        : bound_(Mount::bind(folder)), active_(bound_.remountReadOnly()) {}

    bool isActive() const { return active_; }
    /// Makes the folder writable again.
    void lift() {
        bound_.release();
        active_ = false;
    }

private:
    Mount bound_;
    bool active_;
};

} // namespace testing_support
