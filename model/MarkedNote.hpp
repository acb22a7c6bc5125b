#pragma once

#include "model/DevicePath.hpp"

#include <QString>

/// The note that Select Note marked for Copy Here and Move Here, by its path. The document
/// holds it for the whole run, so it outlives any tree and stays valid across a rebuild; the
/// tree keeps the item that shows the mark.
struct MarkedNote {
    QString MarkedNotePath; ///< full path of the marked note; empty when none is marked

    bool isEmpty() const { return MarkedNotePath.isEmpty(); }
    void clear() { MarkedNotePath.clear(); }
    /// The entry at `from` (the note, or a folder above it) moved to `to`: the mark goes along.
    void follow(const DevicePath& from, const DevicePath& to);
    /// The entry at `gone` was deleted: the mark goes when it was the note or a folder above
    /// it. True when it went.
    bool dropIfWithin(const DevicePath& gone);
};
