#pragma once

#include <QString>

/// The short note that a new device starts with: it says how to write, type, draw and make
/// notes, so that the first start shows the tree and the pane at work.
class WelcomeNote {
public:
    /// Where the note is kept.
    static const QString Path;

    /// Writes the note (unless something is already at Path) and makes it the active note of
    /// the settings when none is set. False when the note could not be written.
    static bool install();
};
