/*
 * Edits the preferences held in the dialog's public fields, and with them the list of root folders
 * in the settings store. When the dialog opens, the root list is filled from the store and the
 * entry equal to rootFolder is selected. RootListIndex then follows the selection, because onOK
 * uses it to find the entry to replace. The list is written back on OK alone, before the base
 * class ends the dialog.
 */
#include "dialogs/COptionsDlg.hpp"

#include "model/IsNote.hpp"
#include "model/Preferences.hpp"
#include "platform/framework/DataExchange.hpp"
#include "platform/prompts/Prompts.hpp"
#include "res/Dialogs.hpp"
#include "res/Menus.hpp"
#include "res/ResourceIds.hpp"
#include "settings/CRegistryKey.hpp"

#include <array>

namespace {

struct RootEntry {
    const char* name;
    const char* defaultText;
};

// Row i names the value that entry i of the list is read from and written to, so the order of the
// rows is the order of the list.
constexpr std::array<RootEntry, 4> RootEntries = {{
    {"rootFolder1", "\\My Documents"},
    {"rootFolder2", "\\Storage Card\\My Documents"},
    {"rootFolder3", "\\Storage Card2\\My Documents"},
    {"rootFolder4", "-Empty-"},
}};

// Gives the placeholder for a command of the token menu, or an empty string for any other value,
// on which OnTokens leaves the field alone. Minutes take %u because %m is the month.
QString tokenOf(int command) {
    switch (command) {
    case res::ID_TOKEN_FOLDER:
        return QStringLiteral("%f");
    case res::ID_TOKEN_MONTH:
        return QStringLiteral("%m");
    case res::ID_TOKEN_DAY:
        return QStringLiteral("%d");
    case res::ID_TOKEN_YEAR:
        return QStringLiteral("%y");
    case res::ID_TOKEN_HOUR:
        return QStringLiteral("%h");
    case res::ID_TOKEN_MINUTE:
        return QStringLiteral("%u");
    case res::ID_TOKEN_SECONDS:
        return QStringLiteral("%s");
    default:
        return QString();
    }
}

} // namespace

const QString COptionsDlg::TemplateFilter =
    QStringLiteral("ink notes(*%1)|*%1||").arg(NoteExtension);

COptionsDlg::COptionsDlg()
    : pf::Dialog(res::dialog(res::IDD_OPTIONS)), rootList_(comboBox(res::IDC_ROOT_FOLDER)),
      autoName_(editField(res::IDC_AUTO_NAME)) {
    bindClicked(res::IDC_BROWSE_TEMPLATE, [this] { OnBrowseTemplate(); });
    bindClicked(res::IDC_TOKENS, [this] { OnTokens(); });
    bindSelectionChanged(res::IDC_ROOT_FOLDER, [this] { OnRootSelChange(); });
}

// One set of pairs serves both filling the controls and reading them back. The zooms and the view
// type travel as the text of the list entry, but the page style as its index, so reordering that
// list would change what a stored number means.
void COptionsDlg::doDataExchange(pf::DataExchange& exchange) {
    exchange.comboText(res::IDC_ROOT_FOLDER, rootFolder);
    exchange.listText(res::IDC_PREVIEW_ZOOM, PreviewNoteZoom);
    exchange.checkBox(res::IDC_AUTO_SAVE, AutoSave);
    exchange.checkBox(res::IDC_SHOW_ALL_FOLDERS, ShowAllFolders);
    exchange.editText(res::IDC_AUTO_NAME, NewNoteFormat);
    exchange.listText(res::IDC_NEW_NOTE_ZOOM, NewNoteZoom);
    exchange.listText(res::IDC_VIEW_TYPE, NewNoteViewType);
    exchange.listIndex(res::IDC_PAGE_STYLE, NewNotePageStyle);
    exchange.checkBox(res::IDC_FIRST_LINE_AS_NAME, FirstLineAsNoteName);
    exchange.checkBox(res::IDC_USE_TEMPLATE, NewNoteUseTemplate);
    exchange.editText(res::IDC_TEMPLATE_NAME, NewNoteUseTemplateName);
}

bool COptionsDlg::onInitDialog() {
    // The root list is still empty here, so its field shows rootFolder as it is.
    pf::Dialog::onInitDialog();
    fillRootList();
    // The result is -1 when rootFolder is none of the entries; nothing is selected then, and onOK
    // removes no entry.
    RootListIndex = rootList_.findStringExact(rootFolder);
    if (RootListIndex >= 0)
        rootList_.setCurSel(RootListIndex);
    return true;
}

void COptionsDlg::fillRootList() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, Preferences::SettingsKey, true);
    for (const RootEntry& entry : RootEntries)
        rootList_.addString(
            key.ReadString(QLatin1String(entry.name), QString::fromUtf8(entry.defaultText)));
}

void COptionsDlg::OnRootSelChange() {
    RootListIndex = rootList_.curSel();
}

void COptionsDlg::OnTokens() {
    const pf::Menu popup = res::menu(res::IDM_TOKENS).subMenu(0);
    const QRect button = controlScreenRect(res::IDC_TOKENS);
    // QRect's bottom is the last row inside the button, so one more pixel opens the menu just
    // below it: a button at y 100, 20 high, has its bottom at 119 and the menu at 120.
    const int command = pf::Prompts::popupMenu(
        popup, button.bottomLeft() + QPoint(0, 1),
        pf::PopupLeftAlign | pf::PopupTopAlign | pf::PopupReturnCommand, this);
    const QString token = tokenOf(command);
    if (!token.isEmpty())
        autoName_.replaceSel(token);
}

void COptionsDlg::OnBrowseTemplate() {
    const std::optional<QString> chosen = pf::Prompts::openFile(TemplateFilter, this);
    if (!chosen)
        return;
    // Field and control are set together, since the exchange on OK would otherwise put the
    // control's old text back into the field.
    NewNoteUseTemplateName = *chosen;
    setControlText(res::IDC_TEMPLATE_NAME, NewNoteUseTemplateName);
}

// With A, B, C, D listed and B current, OK on the text X leaves A, C, D, X.
void COptionsDlg::onOK() {
    // The list is a short history: the entry that was current (or picked) gives way to the
    // text in the field, which moves to the end.
    const QString text = rootList_.windowText();
    if (RootListIndex != -1)
        rootList_.deleteString(RootListIndex);
    rootList_.addString(text);
    rootList_.setCurSel(rootList_.findStringExact(text));
    storeRootList();
    pf::Dialog::onOK();
}

// Writes by position, the first entry to rootFolder1 and so on. With fewer than four entries, the
// remaining names keep their stored values.
void COptionsDlg::storeRootList() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, Preferences::SettingsKey, true);
    // A fifth entry exists only when the root folder was in none of the four; it is dropped.
    for (int i = 0; i < static_cast<int>(RootEntries.size()) && i < rootList_.count(); ++i)
        key.WriteString(QLatin1String(RootEntries[i].name), rootList_.lbText(i));
}
