#pragma once

namespace pf {

/// Makes the entries of an open folder durable (fsync); a file system that refuses folder
/// syncs loses no data by it and counts as synced. False with errno set otherwise.
bool syncFolder(int folder);

} // namespace pf
