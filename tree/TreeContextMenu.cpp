#include "tree/TreeContextMenu.hpp"

#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "model/IsNote.hpp"
#include "model/PathParts.hpp"
#include "platform/prompts/Prompts.hpp"
#include "platform/storage/Storage.hpp"
#include "res/Menus.hpp"
#include "res/ResourceIds.hpp"
#include "tree/CQuilleryView.hpp"
#include "tree/MarkedNote.hpp"
#include "tree/NoteMap.hpp"
#include "tree/NoteTarget.hpp"

#include <vector>

using pf::Storage;
using pf::TreeItem;

namespace {

/// True when `path` is `entry` or lies below it.
bool IsWithin(const QString& path, const QString& entry) {
    return path == entry || (path.startsWith(entry) && path.at(entry.size()) == u'\\');
}

} // namespace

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
    }
    if (MarkedNote::instance().MarkedNotePath.isEmpty()) {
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
    default:
        break;
    }
}

void TreeContextMenu::deleteEntry(TreeItem item) {
    CQuilleryDoc* doc = view_.GetDocument();
    const std::optional<QString> entry = noteMap_.lookup(item);
    if (!doc || !entry)
        return;
    const QString& path = *entry;
    const bool note = IsNote(path);
    const QString question =
        note ? QStringLiteral("Delete Note: \n%1").arg(path)
             : QStringLiteral("Delete Folder: \n%1\nand its content?").arg(path);
    if (pf::Prompts::messageBox(question, pf::MessageButtons::YesNo, pf::MessageIcon::None,
                                &view_) != pf::IdYes)
        return;
    // A note that was never saved has no file: deleting it only takes its item away.
    const bool removed =
        note ? Storage::removeFile(path) || !Storage::exists(path) : Storage::removeTree(path);
    if (!removed)
        return;
    doc->NotesChanged({path});
    view_.RemoveItem(item);
    MarkedNote& marked = MarkedNote::instance();
    if (!marked.MarkedNotePath.isEmpty() && IsWithin(marked.MarkedNotePath, path))
        marked = {};
    // The note pane must not save the deleted note back.
    if (IsWithin(doc->ActiveFileName, path))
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
    const std::optional<QString> path = noteMap_.lookup(item);
    if (!path || !IsNote(*path))
        return;
    MarkedNote& marked = MarkedNote::instance();
    marked.MarkedNotePath = *path;
    marked.MarkedNoteItem = item;
    view_.treeControl().setStateImage(item, CQuilleryView::IMG_NOTE_MARKED);
}

TreeItem TreeContextMenu::markedItem() const {
    // The item is checked when used: it may have left the tree or now show another path.
    const MarkedNote& marked = MarkedNote::instance();
    const pf::TreeControl& tree = view_.treeControl();
    if (tree.contains(marked.MarkedNoteItem) &&
        noteMap_.lookup(marked.MarkedNoteItem) == marked.MarkedNotePath)
        return marked.MarkedNoteItem;
    return {};
}

void TreeContextMenu::clearMark() {
    MarkedNote& marked = MarkedNote::instance();
    pf::TreeControl& tree = view_.treeControl();
    // Only the item that bears the mark gets the plain picture back.
    if (tree.contains(marked.MarkedNoteItem) &&
        tree.stateImage(marked.MarkedNoteItem) == CQuilleryView::IMG_NOTE_MARKED)
        tree.setStateImage(marked.MarkedNoteItem, CQuilleryView::IMG_NOTE);
    marked = {};
}

void TreeContextMenu::treeRebuilt() {
    MarkedNote& marked = MarkedNote::instance();
    marked.MarkedNoteItem = {};
    if (marked.MarkedNotePath.isEmpty())
        return;
    pf::TreeControl& tree = view_.treeControl();
    std::vector<TreeItem> pending{tree.firstChild()};
    while (!pending.empty()) {
        const TreeItem at = pending.back();
        pending.pop_back();
        if (!at)
            continue;
        if (noteMap_.lookup(at) == marked.MarkedNotePath) {
            marked.MarkedNoteItem = at;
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
    const QString from = MarkedNote::instance().MarkedNotePath;
    const std::optional<NoteTarget> target = NoteTargetOf(tree, noteMap_, item);
    if (doc && target && !from.isEmpty()) {
        const QString name = LastComponent(from);
        const QString to = target->folder + u'\\' + name;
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
