#include "app/CQuilleryDoc.hpp"

#include "app/Hints.hpp"
#include "dialogs/COptionsDlg.hpp"
#include "platform/device/Device.hpp"
#include "res/ResourceIds.hpp"
#include "search/NoteSearch.hpp"
#include "settings/CRegistryKey.hpp"

const QString CQuilleryDoc::SettingsKey = QStringLiteral("Software\\Orvanel\\Quillery");

CQuilleryDoc::CQuilleryDoc() {
    bindCommand(res::ID_OPTIONS, [this] { OnOptions(); });
}

CQuilleryDoc::~CQuilleryDoc() = default;

bool CQuilleryDoc::onNewDocument() {
    if (!pf::Document::onNewDocument())
        return false;
    CRegistryKey key(pf::RegistryRoot::LocalMachine, SettingsKey, true);
    ActiveFileName = key.ReadString(QStringLiteral("ActiveFileName"), QStringLiteral(""));
    NewNoteFormat = key.ReadString(QStringLiteral("NewNoteFormat"), QStringLiteral("%f%m%d%y"));
    NewNoteZoom = key.ReadString(QStringLiteral("NewNoteZoom"), QStringLiteral("200"));
    PreviewNoteZoom = key.ReadString(QStringLiteral("PreviewNoteZoom"), QStringLiteral("None"));
    NewNoteViewType = key.ReadString(QStringLiteral("NewNoteViewType"), QStringLiteral("Typing"));
    NewNoteUseTemplateName =
        key.ReadString(QStringLiteral("NewNoteUseTemplateName"), QStringLiteral(""));
    rootFolder = key.ReadString(QStringLiteral("rootFolder"), QStringLiteral("\\My Documents"));
    FirstLineAsNoteName = key.ReadDword(QStringLiteral("FirstLineAsNoteName"), 0);
    NewNoteUseTemplate = key.ReadDword(QStringLiteral("NewNoteUseTemplate"), 0);
    AutoSave = key.ReadDword(QStringLiteral("AutoSave"), 0);
    ShowAllFolders = key.ReadDword(QStringLiteral("ShowAllFolders"), 0);
    NewNotePageStyle = key.ReadDword(QStringLiteral("NewNotePageStyle"), 0);
    search_ = std::make_unique<NoteSearch>(pf::Device::searchIndexFile());
    return true;
}

void CQuilleryDoc::NotesChanged(const QStringList& paths) {
    if (search_)
        search_->recheck(paths);
}

void CQuilleryDoc::onCloseDocument() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, SettingsKey, true);
    // A cleared path is a null text, which the store refuses; it means "no note" and is
    // stored as the empty text, so the next start does not reopen the note that was left.
    key.WriteString(QStringLiteral("ActiveFileName"),
                    ActiveFileName.isNull() ? QStringLiteral("") : ActiveFileName);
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

    CRegistryKey key(pf::RegistryRoot::LocalMachine, SettingsKey, true);
    key.WriteString(QStringLiteral("NewNoteFormat"), NewNoteFormat);
    key.WriteString(QStringLiteral("NewNoteZoom"), NewNoteZoom);
    key.WriteDword(QStringLiteral("NewNotePageStyle"), NewNotePageStyle);
    key.WriteString(QStringLiteral("PreviewNoteZoom"), PreviewNoteZoom);
    key.WriteString(QStringLiteral("NewNoteViewType"), NewNoteViewType);
    key.WriteString(QStringLiteral("NewNoteUseTemplateName"), NewNoteUseTemplateName);
    key.WriteDword(QStringLiteral("NewNoteUseTemplate"), NewNoteUseTemplate);
    key.WriteDword(QStringLiteral("AutoSave"), AutoSave);
    key.WriteDword(QStringLiteral("ShowAllFolders"), ShowAllFolders);
    key.WriteDword(QStringLiteral("FirstLineAsNoteName"), FirstLineAsNoteName);

    // Compared exactly: a change of letter case alone is a new root folder.
    if (rootFolder != dlg.rootFolder) {
        rootFolder = dlg.rootFolder;
        key.WriteString(QStringLiteral("rootFolder"), rootFolder);
        updateAllViews(nullptr, HINT_ROOT_CHANGED);
        ActiveFileName = QString();
        updateAllViews(nullptr, HINT_NEW_NOTE);
    }
}
