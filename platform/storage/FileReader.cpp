/*
 * Reads and measures the owned descriptor, keeping errno of a failure in error_, which later
 * successes leave set.
 */
#include "platform/storage/FileReader.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace pf {

qint64 FileReader::read(char* buffer, qint64 maxBytes) {
    // A negative count would turn into a huge size_t in the cast below.
    if (maxBytes < 0) {
        error_ = EINVAL;
        return -1;
    }
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer, static_cast<size_t>(maxBytes));
        if (got >= 0)
            return got;
        // EINTR means no byte was read yet.
        if (errno != EINTR) {
            error_ = errno;
            return -1;
        }
    }
}

std::optional<qint64> FileReader::size() {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) {
        error_ = errno;
        return std::nullopt;
    }
    return st.st_size;
}

} // namespace pf
