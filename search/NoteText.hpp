#pragma once

#include <QString>
#include <optional>

/// The typed text of a note file of the storage.
class NoteText {
public:
    /// The text of the note at `path`; nullopt when the file cannot be opened or read whole,
    /// or is not a note this program reads.
    static std::optional<QString> read(const QString& path);
};
