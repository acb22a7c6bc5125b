#pragma once

#include "model/MarkedNote.hpp"
#include "model/Preferences.hpp"
#include "platform/framework/Document.hpp"
#include "platform/tree/TreeItem.hpp"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class NoteSearch;

/// The one document: every preference (its Preferences fields, ActiveFileName among them), the
/// two fields that carry a new note's identity between the views, and the marked note. It is
/// the only channel between the views.
class CQuilleryDoc : public pf::Document, public Preferences {
public:
    CQuilleryDoc();
    ~CQuilleryDoc() override;

    /// Loads the twelve preferences, writing every missing one back with its default, and
    /// starts the note search on the device's search index.
    bool onNewDocument() override;
    /// Stores ActiveFileName (unless the settings are not kept) and lets the note pane save
    /// the open note; false when the pane holds changes it could neither save nor keep and the
    /// person keeps Quillery open.
    bool canCloseDocument() override;
    /// Stores ActiveFileName (unless the settings are not kept) and lets the note pane save
    /// the open note (unless canCloseDocument has just done so), then closes.
    void onCloseDocument() override;
    /// Tools > Options: runs the Options dialog; after OK stores the preferences and applies a
    /// change of root folder (the tree rebuilds, the note pane starts an empty new note).
    void OnOptions();

    /// Starts the note search on the device's search index (again: anew).
    void StartSearch();
    /// The note search, from the document's opening on; none before.
    NoteSearch* Search() const { return search_.get(); }
    /// Files or folders at `paths` were written, renamed, moved, copied or deleted: the note
    /// search reads again what changed there.
    void NotesChanged(const QStringList& paths);

    /// True while the program closes with nobody there to answer (on a termination signal):
    /// nothing is asked, and unsaved edits that auto-save would not save are kept as a
    /// recovery copy.
    bool Unattended = false;

    /// False when the start ran on the default settings because the settings store could not
    /// be opened: as the start said, the values of the close (the active note, the window's
    /// placement) are then not stored over what the store holds. What the person chooses on
    /// purpose (Options OK) is still stored, when the store takes it by then.
    bool SettingsKept = true;

    /// The path the note pane gave a new note from its first line.
    QString NamedNotePath;
    /// The tree item of the most recently created note; null until New Note makes one.
    pf::TreeItem NewNoteItem;
    /// Where the open note was before another program renamed it beside itself
    /// (HINT_NOTE_RENAMED_OUTSIDE).
    QString RenamedFromPath;
    /// The note that Select Note marked, for the whole run.
    MarkedNote Marked;
    /// Set by the note pane while it holds on to a note whose changes could be neither saved
    /// nor kept in a recovery copy: the tree keeps its selection, and Close asks first.
    bool NoteHeld = false;

private:
    /// Stores ActiveFileName (unless the settings are not kept) and sends HINT_SAVE_NOTE,
    /// once for one close.
    void saveForClose();
    bool savedForClose_ = false;
    std::unique_ptr<NoteSearch> search_;
};
