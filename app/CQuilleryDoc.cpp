#include "app/CQuilleryDoc.hpp"

#include "app/Hints.hpp"
#include "dialogs/COptionsDlg.hpp"
#include "platform/device/Device.hpp"
#include "platform/prompts/Prompts.hpp"
#include "res/ResourceIds.hpp"
#include "search/NoteSearch.hpp"

namespace {

void tellWarning(const char* text) {
    pf::Prompts::messageBox(QString::fromLatin1(text), pf::MessageButtons::Ok,
                            pf::MessageIcon::Warning, nullptr);
}

} // namespace

CQuilleryDoc::CQuilleryDoc() {
    bindCommand(res::ID_OPTIONS, [this] { OnOptions(); });
}

CQuilleryDoc::~CQuilleryDoc() = default;

bool CQuilleryDoc::onNewDocument() {
    if (!pf::Document::onNewDocument())
        return false;
    // Said once, at the start: from here on the program runs on what it holds.
    SettingsKept = load();
    if (!SettingsKept)
        tellWarning("The settings store cannot be opened, so settings will not be kept: "
                    "Quillery runs on its default settings.");
    StartSearch();
    return true;
}

bool CQuilleryDoc::canCloseDocument() {
    saveForClose();
    if (!NoteHeld)
        return true;
    const bool discard =
        pf::Prompts::messageBox(
            QStringLiteral("The changes to the note could not be saved, and no copy of them "
                           "could be kept. Close Quillery and discard them?"),
            pf::MessageButtons::YesNo, pf::MessageIcon::Warning, nullptr) == pf::IdYes;
    // Kept open, the next close saves again.
    savedForClose_ = discard;
    return discard;
}

void CQuilleryDoc::StartSearch() {
    search_ = std::make_unique<NoteSearch>(pf::Device::searchIndexFile());
}

void CQuilleryDoc::NotesChanged(const QStringList& paths) {
    if (search_)
        search_->recheck(paths);
}

void CQuilleryDoc::onCloseDocument() {
    saveForClose();
    pf::Document::onCloseDocument();
}

void CQuilleryDoc::saveForClose() {
    if (std::exchange(savedForClose_, true))
        return;
    // A cleared path is stored as the empty text, so the next start does not reopen the note
    // that was left.
    if (SettingsKept)
        store(&Preferences::ActiveFileName);
    NoteHeld = false;
    updateAllViews(nullptr, HINT_SAVE_NOTE);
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

    // The ten values of the dialog, and the root folder when it changed, in one transaction:
    // all of them are stored or none. The active note is not the dialog's business.
    std::vector<const Entry*> stored;
    for (const char* key : {"NewNoteFormat", "NewNoteZoom", "NewNotePageStyle", "PreviewNoteZoom",
                            "NewNoteViewType", "NewNoteUseTemplateName", "NewNoteUseTemplate",
                            "AutoSave", "ShowAllFolders", "FirstLineAsNoteName"})
        stored.push_back(find(QLatin1String(key)));
    // Compared exactly: a change of letter case alone is a new root folder.
    const bool rootChanged = rootFolder != dlg.rootFolder;
    if (rootChanged) {
        rootFolder = dlg.rootFolder;
        stored.push_back(find(QLatin1String("rootFolder")));
    }
    if (!store(stored))
        tellWarning("The options could not be stored: they apply until Quillery is closed, and "
                    "the next start uses the options stored before.");

    if (rootChanged) {
        updateAllViews(nullptr, HINT_ROOT_CHANGED);
        ActiveFileName = QString();
        updateAllViews(nullptr, HINT_NEW_NOTE);
    }
}
