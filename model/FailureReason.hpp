#pragma once

#include <QString>

/// Why an operation on the storage failed, in words for the person who asked for it.
class FailureReason {
public:
    /// What the operation worked on, for the words that speak of it.
    enum class Entry { Note, Folder };

    /// The words for the system error code `error`: "no space left on the device", "the
    /// device is read-only" and the like, without a full stop. 0 counts as an input/output
    /// error: something failed without saying why.
    static QString of(int error, Entry entry = Entry::Note);
};
