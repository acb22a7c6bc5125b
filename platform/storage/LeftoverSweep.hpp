#pragma once

#include <QDateTime>

namespace pf {

/// Removes the temporary files (".quillery-*.tmp") that saves interrupted by a crash or a
/// power cut left in the storage's folders, links to folders followed as the tree follows
/// them, each folder visited once.
class LeftoverSweep {
public:
    /// Removes every temporary file last modified before `start` (the program's start, so
    /// that no save of this run is touched); the number removed.
    static int run(const QDateTime& start);
};

} // namespace pf
