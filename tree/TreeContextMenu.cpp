#include "tree/TreeContextMenu.hpp"

#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "export/NoteOutput.hpp"
#include "model/DevicePath.hpp"
#include "model/FailureReason.hpp"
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

// "Note: \n<path>" or "Folder: \n<path>", as the questions of Delete name the entry.
QString entryLine(const QString& path, bool note) {
    return (note ? QStringLiteral("Note: \n") : QStringLiteral("Folder: \n")) + path;
}

QString reasonOf(int error, bool note) {
    return FailureReason::of(error,
                             note ? FailureReason::Entry::Note : FailureReason::Entry::Folder);
}

void tellFailure(const QString& text, QWidget* owner) {
    pf::Prompts::messageBox(text, pf::MessageButtons::Ok, pf::MessageIcon::Warning, owner);
}

enum class Discarded { Gone, Kept, PartlyGone };

// Moves the entry to the desktop's trash. Where its file system has no trash, it is deleted
// for good only once the user, told so, says Yes again; No keeps everything. An entry that is
// not there (a note never saved, or removed from outside) is gone. A folder named like a note
// stays: the question asked about a note, not a folder and its content. Every other failure is
// told, with its reason; a folder whose removal failed part-way may have lost some of what it
// held.
Discarded discard(const QString& path, bool note, QWidget* owner) {
    const QString entry = entryLine(path, note);
    if (note && Storage::isFolder(path)) {
        tellFailure(entry + QStringLiteral("\ncould not be deleted: it is a folder, not a note."),
                    owner);
        return Discarded::Kept;
    }
    if (Storage::moveToTrash(path) || Storage::lastError() == ENOENT)
        return Discarded::Gone;
    if (const int error = Storage::lastError(); error != EXDEV) {
        tellFailure(entry + QStringLiteral("\ncould not be moved to the trash: %1.\nNothing was "
                                           "deleted.")
                                .arg(reasonOf(error, note)),
                    owner);
        return Discarded::Kept;
    }
    const QString question =
        note ? QStringLiteral("Note: \n%1\ncannot be moved to the trash.\nDelete it permanently? "
                              "It cannot be restored.")
                   .arg(path)
             : QStringLiteral("Folder: \n%1\ncannot be moved to the trash.\nDelete it and its "
                              "content permanently? They cannot be restored.")
                   .arg(path);
    if (pf::Prompts::messageBox(question, pf::MessageButtons::YesNo, pf::MessageIcon::Warning,
                                owner) != pf::IdYes)
        return Discarded::Kept;
    if ((note ? Storage::removeFile(path) : Storage::removeTree(path)) ||
        Storage::lastError() == ENOENT)
        return Discarded::Gone;
    const int error = Storage::lastError();
    if (note) {
        tellFailure(entry +
                        QStringLiteral("\ncould not be deleted: %1.").arg(reasonOf(error, note)),
                    owner);
        return Discarded::Kept;
    }
    tellFailure(entry + QStringLiteral("\ncould not be deleted: %1.\nWhat could not be deleted "
                                       "is still there.")
                            .arg(reasonOf(error, note)),
                owner);
    return Discarded::PartlyGone;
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
    const Discarded discarded = discard(path, note, &view_);
    if (discarded == Discarded::Kept)
        return;
    doc->NotesChanged({path});
    if (discarded == Discarded::PartlyGone) {
        showWhatIsLeft(item, path);
        return;
    }
    view_.RemoveItem(item);
    if (doc->Marked.dropIfWithin(DevicePath(path)))
        MarkedNoteItem = {};
    // The note pane must not save the deleted note back.
    if (DevicePath(doc->ActiveFileName).isWithin(DevicePath(path)))
        dropActiveNote();
}

void TreeContextMenu::showWhatIsLeft(TreeItem folder, const QString& path) {
    CQuilleryDoc* doc = view_.GetDocument();
    // The open note and the marked one go only when their files did.
    if (!Storage::exists(doc->Marked.MarkedNotePath) && doc->Marked.dropIfWithin(DevicePath(path)))
        MarkedNoteItem = {};
    if (DevicePath(doc->ActiveFileName).isWithin(DevicePath(path)) &&
        !Storage::exists(doc->ActiveFileName))
        dropActiveNote();
    // The folder's items, and those of every folder below it, are brought in line with what
    // is left on the storage.
    const pf::TreeControl& tree = view_.treeControl();
    QStringList folders{DevicePath(path).parent().toString()};
    std::vector<TreeItem> pending{folder};
    while (!pending.empty()) {
        const TreeItem at = pending.back();
        pending.pop_back();
        if (tree.stateImage(at) == CQuilleryView::IMG_NOTE ||
            tree.stateImage(at) == CQuilleryView::IMG_NOTE_MARKED)
            continue;
        if (const std::optional<QString> below = noteMap_.lookup(at))
            folders << *below;
        for (TreeItem child = tree.firstChild(at); child; child = tree.nextSibling(child))
            pending.push_back(child);
    }
    view_.UpdateFolders(folders);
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
        // A note copied onto itself, or onto the path of the open new note (whose first save
        // would overwrite the result), would take a name that is taken: that fails, and says so.
        const QString failed = move
                                   ? QStringLiteral("Note: \n%1\ncould not be moved to \n%2: %3.")
                                   : QStringLiteral("Note: \n%1\ncould not be copied to \n%2: %3.");
        const auto tell = [&](int error) {
            const QString reason = Storage::exists(from)
                                       ? reasonOf(error, true)
                                       : QStringLiteral("it is not on the storage");
            tellFailure(failed.arg(from, to, reason), &view_);
        };
        if (to == from || to == doc->ActiveFileName) {
            // Moved into its own folder, the note already is where it was to go: nothing failed.
            if (!(move && to == from && Storage::exists(from)))
                tell(EEXIST);
        } else {
            // The copy carries what the user sees, and the move leaves no changes behind.
            if (doc->ActiveFileName == from)
                sendHint(HINT_SAVE_NOTE);
            // A move to another device that copied the note but could not remove it where it
            // was leaves it in both places: the tree shows both, and the person is told.
            bool leftBoth = false;
            const int error = transfer(from, to, move, leftBoth);
            if (error != 0 && !leftBoth) {
                tell(error);
            } else {
                const TreeItem old = markedItem();
                if (const TreeItem added = tree.insertItem(name, target->parent)) {
                    noteMap_.set(added, to);
                    tree.setStateImage(added, CQuilleryView::IMG_NOTE);
                    tree.selectItem(added);
                    tree.ensureVisible(added);
                }
                if (leftBoth)
                    tellFailure(QStringLiteral("Note: \n%1\nwas copied to \n%2 but could not be "
                                               "removed where it was: %3. It is now in both "
                                               "places.")
                                    .arg(from, to, reasonOf(error, true)),
                                &view_);
                else if (move && old)
                    view_.RemoveItem(old);
            }
        }
    }
    clearMark();
}

int TreeContextMenu::transfer(const QString& from, const QString& to, bool move, bool& leftBoth) {
    const bool done = move ? Storage::move(from, to) : Storage::copyFile(from, to);
    const int error = Storage::lastError();
    leftBoth = !done && move && Storage::lastMoveLeftBoth();
    // A note left in both places has changed at its target all the same.
    if (done || leftBoth)
        if (CQuilleryDoc* doc = view_.GetDocument())
            doc->NotesChanged({from, to});
    return error;
}
