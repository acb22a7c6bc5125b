#pragma once

#include <QString>
#include <optional>

/// A note file named on the command line, placed in the storage so the window can open it:
/// a note inside the storage is taken where it is; one outside is copied into the root
/// folder under a name no other entry has. The file named is only ever read.
class NoteArgument {
public:
    struct Placed {
        QString devicePath; ///< where the window opens it
        bool imported = false;
    };

    /// Places the note at the host path `hostPath` (absolute, or relative to
    /// `workingFolder`). Nullopt, with a message for the user in `error`, when it is not a
    /// note or cannot be copied.
    static std::optional<Placed> place(const QString& hostPath, const QString& workingFolder,
                                       const QString& rootFolder, QString* error);
};
