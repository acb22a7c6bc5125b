#include "app/CQuilleryDoc.hpp"

#include "app/Hints.hpp"
#include "settings/CRegistryKey.hpp"

const QString CQuilleryDoc::SettingsKey = QStringLiteral("Software\\Orvanel\\Quillery");

CQuilleryDoc::CQuilleryDoc() = default;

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
    return true;
}

void CQuilleryDoc::onCloseDocument() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, SettingsKey, true);
    key.WriteString(QStringLiteral("ActiveFileName"), ActiveFileName);
    updateAllViews(nullptr, HINT_SAVE_NOTE);
    pf::Document::onCloseDocument();
}
