#include "app/CQuilleryDoc.hpp"

#include "app/Hints.hpp"
#include "dialogs/COptionsDlg.hpp"
#include "platform/device/Device.hpp"
#include "res/ResourceIds.hpp"
#include "search/NoteSearch.hpp"

CQuilleryDoc::CQuilleryDoc() {
    bindCommand(res::ID_OPTIONS, [this] { OnOptions(); });
}

CQuilleryDoc::~CQuilleryDoc() = default;

bool CQuilleryDoc::onNewDocument() {
    if (!pf::Document::onNewDocument())
        return false;
    load();
    StartSearch();
    return true;
}

void CQuilleryDoc::StartSearch() {
    search_ = std::make_unique<NoteSearch>(pf::Device::searchIndexFile());
}

void CQuilleryDoc::NotesChanged(const QStringList& paths) {
    if (search_)
        search_->recheck(paths);
}

void CQuilleryDoc::onCloseDocument() {
    // A cleared path is stored as the empty text, so the next start does not reopen the note
    // that was left.
    store(&Preferences::ActiveFileName);
    updateAllViews(nullptr, HINT_SAVE_NOTE);
    pf::Document::onCloseDocument();
}

void CQuilleryDoc::OnOptions() {
    COptionsDlg dlg;
    dlg.AutoSave = static_cast<int>(AutoSave);
    dlg.NewNoteFormat = NewNoteFormat;
    dlg.NewNotePageStyle = static_cast<int>(NewNotePageStyle);
    dlg.NewNoteZoom = NewNoteZoom;
    dlg.PreviewNoteZoom = PreviewNoteZoom;
    dlg.ShowAllFolders = static_cast<int>(ShowAllFolders);
    dlg.NewNoteViewType = NewNoteViewType;
    dlg.NewNoteUseTemplate = static_cast<int>(NewNoteUseTemplate);
    dlg.NewNoteUseTemplateName = NewNoteUseTemplateName;
    dlg.FirstLineAsNoteName = static_cast<int>(FirstLineAsNoteName);
    dlg.rootFolder = rootFolder;
    if (dlg.doModal() != pf::IdOk)
        return;

    // Stored unsigned: a page style of -1 (nothing picked) keeps all 32 bits set.
    AutoSave = static_cast<std::uint32_t>(dlg.AutoSave);
    NewNoteFormat = dlg.NewNoteFormat;
    NewNotePageStyle = static_cast<std::uint32_t>(dlg.NewNotePageStyle);
    NewNoteZoom = dlg.NewNoteZoom;
    PreviewNoteZoom = dlg.PreviewNoteZoom;
    ShowAllFolders = static_cast<std::uint32_t>(dlg.ShowAllFolders);
    NewNoteViewType = dlg.NewNoteViewType;
    NewNoteUseTemplate = static_cast<std::uint32_t>(dlg.NewNoteUseTemplate);
    NewNoteUseTemplateName = dlg.NewNoteUseTemplateName;
    FirstLineAsNoteName = static_cast<std::uint32_t>(dlg.FirstLineAsNoteName);

    // What the dialog shows is stored; the active note is not its business, and the root
    // folder is stored below only when it changed.
    for (const Entry& entry : table())
        if (entry.text != &Preferences::ActiveFileName && entry.text != &Preferences::rootFolder)
            store(entry);

    // Compared exactly: a change of letter case alone is a new root folder.
    if (rootFolder != dlg.rootFolder) {
        rootFolder = dlg.rootFolder;
        store(&Preferences::rootFolder);
        updateAllViews(nullptr, HINT_ROOT_CHANGED);
        ActiveFileName = QString();
        updateAllViews(nullptr, HINT_NEW_NOTE);
    }
}
