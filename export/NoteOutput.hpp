#pragma once

#include <QString>

class QWidget;

/// Export... and Print... of a note of the storage: the file dialog or the print dialog
/// through the prompt seam, then the note drawn as the window shows it. Failures get a
/// message; nothing in the storage changes.
class NoteOutput {
public:
    /// Asks for a file (anywhere: it is the user's own) and writes the note at the device
    /// path `path` to it as PDF, PNG, SVG or text, by the extension chosen.
    static void exportToFile(const QString& path, QWidget* owner);
    /// Asks for a printer and prints the note at `path`.
    static void print(const QString& path, QWidget* owner);
};
