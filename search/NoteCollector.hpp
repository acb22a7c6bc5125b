#pragma once

#include "platform/storage/Storage.hpp"

#include <QHash>
#include <QString>
#include <atomic>

class ScannedFolders;

/// Finds the notes of a part of the storage with their stamps, as the tree would show them.
/// What the index keeps of a stamp, and compares, is the size and the modification time.
class NoteCollector {
public:
    using Stamps = QHash<QString, pf::Storage::Stamp>;

    /// Every note at any depth in `folder`. A folder that cannot be listed counts as empty.
    /// Once `stop` is set the walk ends early, and what it gives is not the whole.
    static Stamps below(const QString& folder, const std::atomic<bool>& stop);
    /// The note at `path`, or the notes below it when it is a folder; none when nothing is
    /// there (or it is neither).
    static Stamps at(const QString& path, const std::atomic<bool>& stop);

private:
    static void collect(const QString& folder, Stamps& notes, ScannedFolders& entered,
                        const std::atomic<bool>& stop);
};
