#include "tree/TreeContextMenu.hpp"

#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "export/NoteOutput.hpp"
#include "model/DevicePath.hpp"
#include "model/FolderContent.hpp"
#include "model/IsNote.hpp"
#include "platform/prompts/Prompts.hpp"
#include "platform/storage/Storage.hpp"
#include "res/Menus.hpp"
#include "res/ResourceIds.hpp"
#include "tree/CQuilleryView.hpp"
#include "tree/NoteMap.hpp"
#include "tree/NoteTarget.hpp"

#include <cerrno>
#include <vector>

using pf::Storage;
using pf::TreeItem;

TreeContextMenu::TreeContextMenu(CQuilleryView& view, NoteMap& noteMap)
    : view_(view), noteMap_(noteMap) {}

void TreeContextMenu::sendHint(int hint) {
    if (CQuilleryDoc* doc = view_.GetDocument())
        doc->updateAllViews(nullptr, hint);
}

void TreeContextMenu::show(QPoint screenPos) {
    pf::Menu menu = res::menu(res::IDM_CONTEXT).subMenu(0);
    pf::TreeControl& tree = view_.treeControl();
    const TreeItem item = tree.hitTest(tree.mapFromGlobal(screenPos));
    if (!item)
        return;
    // A label being edited is renamed first, so that the menu works on the names shown.
    view_.killFocus();
    // The note opens (and the note left is saved) before the menu shows.
    tree.selectItem(item);
    const std::optional<QString> path = noteMap_.lookup(item);
    if (!path || !tree.contains(item))
        return;
    if (!IsNote(*path)) {
        menu.enableItem(res::ID_SELECT_NOTE, false);
        menu.enableItem(res::ID_BEAM_NOTE, false);
        menu.enableItem(res::ID_EXPORT_NOTE, false);
        menu.enableItem(res::ID_PRINT_NOTE, false);
    }
    CQuilleryDoc* doc = view_.GetDocument();
    if (!doc || doc->Marked.isEmpty()) {
        menu.enableItem(res::ID_COPY_HERE, false);
        menu.enableItem(res::ID_MOVE_HERE, false);
    }
    const int command = pf::Prompts::popupMenu(
        menu, screenPos, pf::PopupLeftAlign | pf::PopupTopAlign | pf::PopupReturnCommand, &view_);
    // A command the menu grayed is not carried out.
    const pf::Menu::Item* chosen = menu.find(command);
    if (!chosen || chosen->grayed || !tree.contains(item))
        return;
    switch (command) {
    case res::ID_DELETE:
        deleteEntry(item);
        break;
    case res::ID_SELECT_NOTE:
        selectNote(item);
        break;
    case res::ID_COPY_HERE:
        copyOrMoveHere(item, false);
        break;
    case res::ID_MOVE_HERE:
        copyOrMoveHere(item, true);
        break;
    case res::ID_EXPORT_NOTE:
    case res::ID_PRINT_NOTE:
        outputNote(*path, command == res::ID_PRINT_NOTE);
        break;
    default:
        break;
    }
}

void TreeContextMenu::outputNote(const QString& path, bool print) {
    CQuilleryDoc* doc = view_.GetDocument();
    // What leaves the program is what the user sees, unsaved edits included.
    if (doc && doc->ActiveFileName == path)
        sendHint(HINT_SAVE_NOTE);
    if (print)
        NoteOutput::print(path, &view_);
    else
        NoteOutput::exportToFile(path, &view_);
}

namespace {

// "1 note", "3 notes".
QString counted(int count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// Moves the entry to the desktop's trash. Where its file system has no trash, it is deleted
// for good only once the user, told so, says Yes again; No keeps everything. A note that was
// never saved has no file: its item just goes. A folder named like a note stays: the question
// asked about a note, not a folder and its content.
bool discard(const QString& path, bool note, QWidget* owner) {
    if (note && Storage::isFolder(path))
        return false;
    if (Storage::moveToTrash(path) || (note && Storage::lastError() == ENOENT))
        return true;
    if (Storage::lastError() != EXDEV)
        return false;
    const QString question =
        note ? QStringLiteral("Note: \n%1\ncannot be moved to the trash.\nDelete it permanently? "
                              "It cannot be restored.")
                   .arg(path)
             : QStringLiteral("Folder: \n%1\ncannot be moved to the trash.\nDelete it and its "
                              "content permanently? They cannot be restored.")
                   .arg(path);
    if (pf::Prompts::messageBox(question, pf::MessageButtons::YesNo, pf::MessageIcon::Warning,
                                owner) != pf::IdYes)
        return false;
    return note ? Storage::removeFile(path) : Storage::removeTree(path);
}

} // namespace

void TreeContextMenu::deleteEntry(TreeItem item) {
    CQuilleryDoc* doc = view_.GetDocument();
    const std::optional<QString> entry = noteMap_.lookup(item);
    if (!doc || !entry)
        return;
    const QString& path = *entry;
    const bool note = IsNote(path);
    QString question = note ? QStringLiteral("Delete Note: \n%1").arg(path)
                            : QStringLiteral("Delete Folder: \n%1\nand its content?").arg(path);
    if (!note) {
        // Files the tree does not show go too: the question says so, with the notes.
        const FolderContent content = FolderContent::of(path);
        if (content.otherFiles > 0)
            question +=
                QStringLiteral("\nIt holds %1 and %2 the tree does not show, which go with it.")
                    .arg(counted(content.notes, "note", "notes"),
                         counted(content.otherFiles, "other file", "other files"));
    }
    if (pf::Prompts::messageBox(question, pf::MessageButtons::YesNo, pf::MessageIcon::None,
                                &view_) != pf::IdYes)
        return;
    if (!discard(path, note, &view_))
        return;
    doc->NotesChanged({path});
    view_.RemoveItem(item);
    if (doc->Marked.dropIfWithin(DevicePath(path)))
        MarkedNoteItem = {};
    // The note pane must not save the deleted note back.
    if (DevicePath(doc->ActiveFileName).isWithin(DevicePath(path)))
        dropActiveNote();
}

void TreeContextMenu::dropActiveNote() {
    if (CQuilleryDoc* doc = view_.GetDocument()) {
        doc->ActiveFileName.clear();
        sendHint(HINT_NOTE_DELETED);
    }
}

void TreeContextMenu::selectNote(TreeItem item) {
    clearMark();
    CQuilleryDoc* doc = view_.GetDocument();
    const std::optional<QString> path = noteMap_.lookup(item);
    if (!doc || !path || !IsNote(*path))
        return;
    doc->Marked.MarkedNotePath = *path;
    MarkedNoteItem = item;
    view_.treeControl().setStateImage(item, CQuilleryView::IMG_NOTE_MARKED);
}

TreeItem TreeContextMenu::markedItem() const {
    // The item is checked when used: it may have left the tree or now show another path.
    const CQuilleryDoc* doc = view_.GetDocument();
    const pf::TreeControl& tree = view_.treeControl();
    if (doc && tree.contains(MarkedNoteItem) &&
        noteMap_.lookup(MarkedNoteItem) == doc->Marked.MarkedNotePath)
        return MarkedNoteItem;
    return {};
}

void TreeContextMenu::clearMark() {
    pf::TreeControl& tree = view_.treeControl();
    // Only the item that bears the mark gets the plain picture back.
    if (tree.contains(MarkedNoteItem) &&
        tree.stateImage(MarkedNoteItem) == CQuilleryView::IMG_NOTE_MARKED)
        tree.setStateImage(MarkedNoteItem, CQuilleryView::IMG_NOTE);
    MarkedNoteItem = {};
    if (CQuilleryDoc* doc = view_.GetDocument())
        doc->Marked.clear();
}

void TreeContextMenu::treeRebuilt() {
    MarkedNoteItem = {};
    const CQuilleryDoc* doc = view_.GetDocument();
    if (!doc || doc->Marked.isEmpty())
        return;
    pf::TreeControl& tree = view_.treeControl();
    std::vector<TreeItem> pending{tree.firstChild()};
    while (!pending.empty()) {
        const TreeItem at = pending.back();
        pending.pop_back();
        if (!at)
            continue;
        if (noteMap_.lookup(at) == doc->Marked.MarkedNotePath) {
            MarkedNoteItem = at;
            tree.setStateImage(at, CQuilleryView::IMG_NOTE_MARKED);
            return;
        }
        pending.push_back(tree.nextSibling(at));
        pending.push_back(tree.firstChild(at));
    }
}

void TreeContextMenu::copyOrMoveHere(TreeItem item, bool move) {
    CQuilleryDoc* doc = view_.GetDocument();
    pf::TreeControl& tree = view_.treeControl();
    const QString from = doc ? doc->Marked.MarkedNotePath : QString();
    const std::optional<NoteTarget> target = NoteTargetOf(tree, noteMap_, item);
    if (doc && target && !from.isEmpty()) {
        const QString name = DevicePath(from).lastComponent();
        const QString to = DevicePath(target->folder).child(name).toString();
        // A note copied or moved onto itself stays once in its folder: that counts as failed.
        // So does the path of the open new note, whose first save would overwrite the result.
        if (to != from && to != doc->ActiveFileName) {
            // The copy carries what the user sees, and the move leaves no changes behind.
            if (doc->ActiveFileName == from)
                sendHint(HINT_SAVE_NOTE);
            if (transfer(from, to, move)) {
                const TreeItem old = markedItem();
                if (const TreeItem added = tree.insertItem(name, target->parent)) {
                    noteMap_.set(added, to);
                    tree.setStateImage(added, CQuilleryView::IMG_NOTE);
                    tree.selectItem(added);
                    tree.ensureVisible(added);
                }
                if (move && old)
                    view_.RemoveItem(old);
            }
        }
    }
    clearMark();
}

bool TreeContextMenu::transfer(const QString& from, const QString& to, bool move) {
    if (!(move ? Storage::move(from, to) : Storage::copyFile(from, to)))
        return false;
    if (CQuilleryDoc* doc = view_.GetDocument())
        doc->NotesChanged({from, to});
    return true;
}
