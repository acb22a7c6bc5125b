/*
 * Flushes a folder's entries to disk, counting EINVAL and EROFS as success.
 */
#include "platform/storage/SyncFolder.hpp"

#include <cerrno>
#include <unistd.h>

namespace pf {

bool syncFolder(int folder) {
    return ::fsync(folder) == 0 || errno == EINVAL || errno == EROFS;
}

} // namespace pf
