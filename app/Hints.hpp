#pragma once

/// The update hints that the document delivers to its views. Hint 0 is the framework's own
/// initial update and is never one of these.
enum Hint : int {
    HINT_OPEN_NOTE = 1,    ///< open ActiveFileName, saving the note being left
    HINT_SAVE_NOTE = 2,    ///< save the open note if modified
    HINT_NEW_NOTE = 3,     ///< start a new note at ActiveFileName
    HINT_NOTE_RENAMED = 4, ///< the open note now lives at ActiveFileName
    HINT_NOTE_NAMED = 5,   ///< the new note was named NamedNotePath after its first line
    HINT_NOTE_DELETED = 6, ///< the open note was deleted: let it go unsaved; ActiveFileName is ""
    HINT_NOTE_RENAMED_OUTSIDE = 7, ///< another program renamed the open note from
                                   ///< RenamedFromPath to ActiveFileName
    HINT_ROOT_CHANGED = 10         ///< rootFolder changed: rebuild the tree
};
