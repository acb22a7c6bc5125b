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
    /// Stores ActiveFileName, lets the note pane save the open note, then closes.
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

    /// The path the note pane gave a new note from its first line.
    QString NamedNotePath;
    /// The tree item of the most recently created note; null until New Note makes one.
    pf::TreeItem NewNoteItem;
    /// The note that Select Note marked, for the whole run.
    MarkedNote Marked;

private:
    std::unique_ptr<NoteSearch> search_;
};
