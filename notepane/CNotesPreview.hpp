#pragma once

#include "notepane/EditorCommands.hpp"
#include "notepane/NoteFile.hpp"
#include "notepane/NoteFingerprint.hpp"
#include "notepane/SnapshotWriter.hpp"
#include "platform/framework/View.hpp"
#include "platform/storage/FileWatcher.hpp"

#include <QPointer>
#include <QString>
#include <optional>

class CQuilleryDoc;

namespace pf {
struct LocalTime;
}

namespace pf {
class CommandBar;
}
namespace pf::ink {
class InkEditor;
}

/// The note pane: the upper pane, holding the ink editor with the open note. It decides which
/// note the editor holds, when that note is saved, and under which name a new note is saved.
class CNotesPreview : public pf::View {
    Q_OBJECT
public:
    static constexpr quint32 NOTE_STREAM_FLAGS = NoteFile::NOTE_STREAM_FLAGS;

    CNotesPreview();
    ~CNotesPreview() override;

    /// Creates the editor and opens the document's active note.
    void onInitialUpdate() override;
    /// Opens, saves, starts, follows or lets go of the note that the document's hints name.
    void onUpdate(pf::View* sender, int hint) override;
    /// Saves the open note if it was modified (asking unless auto-save is on).
    void onDestroy() override;

    /// A new editor holding the note at `path`; false after "Could not open Note", and the
    /// pane then holds no note.
    bool LoadNote(QString path);
    /// Writes the editor's content to `path`; false after "Could not save Note", with the
    /// file, CurrentPath and the title as they were. When another program changed the file
    /// since it was loaded or saved here, it is left alone: the content goes to a conflict
    /// copy beside it, which the pane then holds, and a message says so. When another program
    /// removed it, it is written back only after the person agrees.
    bool SaveNote(QString path);
    /// Saves the open note if it is modified, asking unless auto-save is on; with
    /// `allowNaming`, a new note is first named after its first line. What fails to save is
    /// kept in the recovery folder, and a message says why and where. False when neither could
    /// be written: the changes are still only in the editor.
    bool SaveIfModified(bool allowNaming);
    /// Saves the open note at once, without asking, and clears its modified flag (Ctrl+S).
    void SaveNow();
    /// The name that the note's first line gives; empty when it gives none.
    QString GetFirstLine() const;
    /// A new, empty editor with the new-note page style, zoom and view.
    void ResetForNewNote();

    /// The editor; nullptr before the initial update or when it could not be created.
    pf::ink::InkEditor* Editor() const;
    /// The note file that a save writes to; empty while the pane holds no note.
    const QString& CurrentPath() const { return currentPath_; }
    /// True while the editor holds a new note not yet named after its first line.
    bool IsNewNote() const { return isNewNote_; }

    /// Looks at the open note's file after the watcher saw it change: reloads it quietly,
    /// keeping the view, when the pane holds no unsaved edits; follows it to its new name when
    /// it was renamed beside itself; keeps the content as unsaved, and says so, when the file
    /// was removed.
    void CheckOutsideChange();
    /// The name of the conflict copy of the note at `path` saved at `time`:
    /// "<name> (conflict yyyy-MM-dd HH-mm-ss).pwi" in the same folder, numbered when taken.
    static QString ConflictCopyPath(const QString& path, const pf::LocalTime& time);

    /// The main window's title for the note at `path`: "QX-" and its file name (the whole path
    /// when it holds no backslash).
    static QString TitleFor(const QString& path);

    /// The background snapshot of the open note's unsaved edits.
    SnapshotWriter& snapshots() { return snapshots_; }
    /// The open note's unsaved edits; nullopt when there are none or the pane holds no note.
    std::optional<NoteSnapshot> UnsavedEdits() const;

    /// The main frame's command bar; nullptr outside a main frame.
    pf::CommandBar* commandBar() const;
    /// The editing commands bound on this pane.
    const EditorCommands& commands() const { return commands_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CQuilleryDoc* doc() const;
    /// Destroys the editor and creates a new one that fills the pane.
    void replaceEditor();
    /// Names a new note after its first line, when the preference asks for it and the line
    /// gives a name the storage can hold.
    void nameAfterFirstLine();
    /// Keeps the note whose changes could not be written: the switch that was asked for is
    /// refused (the document's active note and NoteHeld say so).
    void holdOn();
    /// Applies the preview zoom to an opened note, unless it is "None".
    void applyPreviewZoom();
    void focusEditor();
    /// The note file most recently loaded or saved: CurrentPath and the title name it.
    void holdNote(const QString& path);
    /// SaveNote; with `error`, a failed write is not told but its system error code given
    /// (0 when it was told already, or the person chose not to write). `path` is a copy: the
    /// save may change CurrentPath.
    bool saveNote(QString path, int* error);
    /// Follows the open note to the name another program renamed it to, beside its old one:
    /// the pane, the document's active and marked note and the tree go on with the new name.
    /// False when the note's file is nowhere beside it.
    bool followRenamed();
    /// Saves the content as a conflict copy of `path`, which another program changed.
    bool saveConflictCopy(const QString& path);
    /// Reads the changed note into a new editor and, when it reads whole, shows it in place
    /// of the old one with the same zoom, view and scroll position.
    void reloadKeepingView();
    /// Holds no note: the editor is read-only and says so, the title names no note, and
    /// nothing written there can be saved.
    void holdNoNote();

    QPointer<pf::ink::InkEditor> editor_;
    QString currentPath_;
    bool isNewNote_ = false;
    EditorCommands commands_;
    pf::FileWatcher watcher_;
    std::optional<NoteFingerprint> held_; ///< what the file at heldPath_ held when last read
    QString heldPath_;                    ///< or written here
    bool removedOutside_ = false;         ///< the open note's file was removed by another program
    SnapshotWriter snapshots_;
};
