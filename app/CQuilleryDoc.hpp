#pragma once

#include "platform/framework/Document.hpp"
#include "platform/tree/TreeItem.hpp"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class NoteSearch;

/// The one document: every preference, the active note's path, and the two fields that carry
/// a new note's identity between the views. It is the only channel between the views.
class CQuilleryDoc : public pf::Document {
public:
    /// The settings key under the local machine's root.
    static const QString SettingsKey;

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

    /// The note search, from the document's opening on; none before.
    NoteSearch* Search() const { return search_.get(); }
    /// Files or folders at `paths` were written, renamed, moved, copied or deleted: the note
    /// search reads again what changed there.
    void NotesChanged(const QStringList& paths);

    // Preferences, named like their settings values.
    QString rootFolder;
    QString ActiveFileName;
    QString NewNoteFormat;
    QString NewNoteZoom;
    QString PreviewNoteZoom;
    QString NewNoteViewType;
    QString NewNoteUseTemplateName;
    std::uint32_t FirstLineAsNoteName = 0;
    std::uint32_t NewNoteUseTemplate = 0;
    std::uint32_t AutoSave = 0;
    std::uint32_t ShowAllFolders = 0;
    std::uint32_t NewNotePageStyle = 0;

    /// The path the note pane gave a new note from its first line.
    QString NamedNotePath;
    /// The tree item of the most recently created note; null until New Note makes one.
    pf::TreeItem NewNoteItem;

private:
    std::unique_ptr<NoteSearch> search_;
};
