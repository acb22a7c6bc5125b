#include "tree/CQuilleryView.hpp"

#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "find/NoteFinder.hpp"
#include "model/DevicePath.hpp"
#include "model/FailureReason.hpp"
#include "model/FormatNoteName.hpp"
#include "model/IsNote.hpp"
#include "model/NoteOrFolder.hpp"
#include "model/UniquePath.hpp"
#include "platform/framework/ImageList.hpp"
#include "platform/prompts/Prompts.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/system/Clock.hpp"
#include "res/Pictures.hpp"
#include "search/NoteSearch.hpp"
#include "tree/LiveTree.hpp"
#include "tree/NoteTarget.hpp"
#include "tree/TreeContextMenu.hpp"

#include <cerrno>

using pf::Storage;
using pf::TreeItem;

namespace {

const QString StateBitmap = QStringLiteral(":/res/bitmaps/bitmap133.svg");
constexpr int StateImageWidth = 16;

} // namespace

CQuilleryView::CQuilleryView()
    : pf::TreeControlView(PreCreateWindow(DefaultViewStyle)),
      contextMenu_(std::make_unique<TreeContextMenu>(*this, noteMap_)),
      liveTree_(std::make_unique<LiveTree>([this] {
          // Items must stay put under a label being edited and under a waiting prompt.
          return !treeControl().editedItem() && !pf::Prompts::isShowing();
      })) {
    setObjectName(QStringLiteral("tree"));
    setAccessibleName(tr("Folders and notes"));
    treeControl().setAccessibleNames(tr("Folders and notes"));
    connect(liveTree_.get(), &LiveTree::foldersChanged, this, &CQuilleryView::UpdateFolders);
}

CQuilleryView::~CQuilleryView() {
    // The control must not draw with the list once it is gone.
    treeControl().setStateImageList(nullptr);
}

CQuilleryDoc* CQuilleryView::GetDocument() const {
    return static_cast<CQuilleryDoc*>(document());
}

void CQuilleryView::sendHint(int hint) {
    if (pf::Document* doc = document())
        doc->updateAllViews(nullptr, hint);
}

void CQuilleryView::onInitialUpdate() {
    pf::TreeControlView::onInitialUpdate();
    CQuilleryDoc* doc = GetDocument();
    if (doc)
        rootPath_ = doc->rootFolder;
    if (doc && doc->Search() && !finder_) {
        finder_ = new NoteFinder(*this, *doc->Search());
        // What the live tree learns of changed on the storage reaches the index too.
        connect(this, &CQuilleryView::storageChanged, this, [this](const QStringList& folders) {
            if (CQuilleryDoc* document = GetDocument())
                document->NotesChanged(folders);
        });
    }
    skipNextOpen_ = 0;
    Refresh();
}

void CQuilleryView::onUpdate(pf::View*, int hint) {
    CQuilleryDoc* doc = GetDocument();
    if (!doc)
        return;
    pf::TreeControl& tree = treeControl();
    switch (hint) {
    case HINT_NOTE_NAMED:
        // The new note's item may be gone (pruned, or the tree rebuilt): then touch nothing.
        if (tree.contains(doc->NewNoteItem) && noteMap_.lookup(doc->NewNoteItem)) {
            noteMap_.set(doc->NewNoteItem, doc->NamedNotePath);
            tree.setItemText(doc->NewNoteItem, DevicePath(doc->NamedNotePath).lastComponent());
        }
        break;
    case HINT_ROOT_CHANGED:
        rootPath_ = doc->rootFolder;
        Refresh();
        break;
    case HINT_NOTE_RENAMED_OUTSIDE:
        followRenamedNote(doc->RenamedFromPath, doc->ActiveFileName);
        break;
    default:
        break;
    }
}

void CQuilleryView::Refresh() {
    pf::TreeControl& tree = treeControl();
    // The old items' texts are kept for the scan: the entries that stayed take their strings
    // over, so that a Refresh of an unchanged tree makes no string for them.
    pf::TreeOutline previous = tree.takeAllItems();
    scannedFolders_.startRescan();
    itemToSelect_ = {};
    // What another program changes while the scan runs comes in as a live update.
    const std::int64_t listedFrom = pf::FolderWatcher::listingStarts();
    ScanFolder(rootPath_, {}, &previous);
    // Every item the scan made has its entry, written over the entry of the old item in the
    // same slot; entries of old items whose slots no new item took go now.
    if (noteMap_.size() != tree.itemCount())
        noteMap_.removeUnless([&tree](TreeItem item) { return tree.contains(item); });
    scannedFolders_.finishRescan();
    liveTree_->watch(scannedFolders_, listedFrom);
    // The search index is brought up to date with the storage as the tree is.
    if (CQuilleryDoc* doc = GetDocument(); doc && doc->Search())
        doc->Search()->sync(rootPath_);
    contextMenu_->treeRebuilt();
    if (!stateImages_) {
        res::initPictures();
        stateImages_ = std::make_unique<pf::ImageList>(StateBitmap, StateImageWidth, Qt::white);
        ++imageListsMade_;
    }
    tree.setStateImageList(stateImages_.get());
    if (itemToSelect_) {
        if (const TreeItem parent = tree.parentItem(itemToSelect_))
            tree.expand(parent);
        tree.ensureVisible(itemToSelect_);
        tree.selectItem(itemToSelect_);
    }
}

void CQuilleryView::ShowNote(const QString& path) {
    CQuilleryDoc* doc = GetDocument();
    if (!doc)
        return;
    killFocus();
    // Saved first, so a new note that was never saved is listed by the rebuild.
    sendHint(HINT_SAVE_NOTE);
    doc->ActiveFileName = path;
    Refresh();
    // Selecting the note opened it; one the tree does not list (outside the root folder)
    // opens all the same.
    if (!itemToSelect_)
        sendHint(HINT_OPEN_NOTE);
}

bool CQuilleryView::ScanFolder(const QString& folder, TreeItem parent, pf::TreeOutline* previous) {
    const CQuilleryDoc* doc = GetDocument();
    Descent descent{scannedFolders_.idsAbove(folder), Storage::openFoldersAllowed(),
                    doc ? DevicePath(doc->ActiveFileName).lastComponent() : QString(), previous};
    return scanFolder(folder, nullptr, parent, nullptr,
                      previous ? previous->top() : pf::TreeOutline::Item(), descent);
}

bool CQuilleryView::scanFolder(const QString& folder, const Storage::Entry* self, TreeItem parent,
                               const pf::UniqueFd* above, pf::TreeOutline::Item shown,
                               Descent& descent) {
    CQuilleryDoc* doc = GetDocument();
    pf::TreeControl& tree = treeControl();
    const bool showAll = doc && doc->ShowAllFolders != 0;
    // A folder that cannot be listed counts as empty, and so does a link back into a folder
    // above it: shown at most as an empty folder, never entered, so no cycle traps the scan.
    Storage::FileId id;
    // Each folder is listed from its parent, held open, rather than from the storage root;
    // past a depth that would use up the process's descriptors, from the root again.
    pf::UniqueFd opened;
    pf::UniqueFd* keep = descent.openAllowed > 0 ? &opened : nullptr;
    const std::span<QString> known =
        descent.previous ? descent.previous->childTexts(shown) : std::span<QString>();
    // A folder listed as the last scan listed it keeps the order found then.
    ScannedFolders::Visit visit = scannedFolders_.visit(folder);
    pf::ListingOrder& order = visit.lastOrder();
    std::optional<std::vector<Storage::Entry>> entries =
        above ? Storage::listInside(*above, *self, &id, keep, IsNoteOrFolder, known, &order)
              : Storage::list(folder, &id, keep, IsNoteOrFolder, known, &order);
    if (!entries || !scannedFolders_.enterBelow(visit, id, descent.idsAbove))
        return showAll;
    descent.idsAbove.push_back(id);
    --descent.openAllowed;
    bool show = false;
    for (Storage::Entry& entry : *entries) {
        if (entry.kind == Storage::Kind::Folder) {
            const TreeItem item = tree.insertItem(entry.name, parent, IMG_FOLDER_CLOSED);
            QString path = DevicePath(folder).child(entry.name).toString();
            const pf::TreeOutline::Item inside =
                entry.known >= 0 ? descent.previous->child(shown, std::uint32_t(entry.known))
                                 : pf::TreeOutline::Item();
            if (scanFolder(path, &entry, item, opened.isValid() ? &opened : nullptr, inside,
                           descent)) {
                noteMap_.set(item, path);
                show = true;
            } else {
                tree.deleteItem(item);
            }
        } else {
            const TreeItem item = tree.insertItem(entry.name, parent, IMG_NOTE);
            // The whole path is compared only for a note named as the open one (the names
            // compared for equality alone, not for their order), and in place.
            if (QStringView(entry.name) == QStringView(descent.activeName) &&
                DevicePath::joins(doc->ActiveFileName, folder, entry.name))
                itemToSelect_ = item;
            noteMap_.set(item, folder, std::move(entry.name)); // the listing's last use of it
            show = true;
        }
    }
    ++descent.openAllowed;
    descent.idsAbove.pop_back();
    return showAll || show;
}

std::optional<TreeItem> CQuilleryView::itemOfFolder(const QString& folder) const {
    if (folder == rootPath_)
        return TreeItem();
    if (!DevicePath(folder).isWithin(DevicePath(rootPath_)))
        return std::nullopt;
    const pf::TreeControl& tree = treeControl();
    TreeItem item;
    DevicePath path(rootPath_);
    const QStringView below = QStringView(folder).mid(
        rootPath_.endsWith(u'\\') ? rootPath_.size() : rootPath_.size() + 1);
    for (const QStringView name : below.split(u'\\')) {
        path = path.child(name);
        TreeItem child = tree.firstChild(item);
        while (child && noteMap_.lookup(child) != path.toString())
            child = tree.nextSibling(child);
        if (!child)
            return std::nullopt;
        item = child;
    }
    return item;
}

void CQuilleryView::UpdateFolders(const QStringList& folders) {
    ++folderUpdates_;
    const std::int64_t listedFrom = pf::FolderWatcher::listingStarts();
    const TreeItem keepSelect = itemToSelect_;
    for (const QString& changed : folders) {
        // A folder without an item (hidden for want of notes) is brought in through the
        // nearest folder above it that has one, which scans it as a new entry.
        QString folder = changed;
        std::optional<TreeItem> item = itemOfFolder(folder);
        while (!item && folder != rootPath_ && DevicePath(folder).isWithin(DevicePath(rootPath_))) {
            folder = DevicePath(folder).parent().toString();
            item = itemOfFolder(folder);
        }
        if (item)
            syncChildren(folder, *item);
    }
    itemToSelect_ = keepSelect;
    liveTree_->watch(scannedFolders_, listedFrom);
    emit storageChanged(folders);
}

void CQuilleryView::syncChildren(const QString& folder, TreeItem item) {
    pf::TreeControl& tree = treeControl();
    CQuilleryDoc* doc = GetDocument();
    const std::optional<std::vector<Storage::Entry>> entries =
        Storage::list(folder, nullptr, nullptr, IsNoteOrFolder);
    if (!entries)
        return; // the folder itself went: the update of the folder above removes its item
    QHash<QString, bool> wanted; // name: is a folder
    for (const Storage::Entry& entry : *entries)
        wanted.insert(entry.name, entry.kind == Storage::Kind::Folder);

    QHash<QString, TreeItem> present;
    bool removed = false;
    for (TreeItem child = tree.firstChild(item); child;) {
        const TreeItem next = tree.nextSibling(child);
        const QString path = noteMap_.lookup(child).value_or(QString());
        const QString name = DevicePath(path).lastComponent();
        const bool folderItem = tree.stateImage(child) != IMG_NOTE;
        const auto found = wanted.constFind(name);
        // The open note keeps its item even when its file went: the pane still holds it.
        if ((found != wanted.constEnd() && found.value() == folderItem) ||
            (!folderItem && doc && path == doc->ActiveFileName)) {
            present.insert(name, child);
        } else {
            RemoveItem(child);
            removed = true;
            if (folderItem)
                scannedFolders_.forgetBelow(path);
        }
        child = next;
    }

    TreeItem previous;
    for (const Storage::Entry& entry : *entries) {
        if (const auto it = present.constFind(entry.name); it != present.constEnd()) {
            previous = it.value();
            continue;
        }
        const QString path = DevicePath(folder).child(entry.name).toString();
        const TreeItem added = tree.insertItemAfter(entry.name, item, previous);
        if (entry.kind == Storage::Kind::Folder) {
            tree.setStateImage(added, IMG_FOLDER_CLOSED);
            scannedFolders_.forgetBelow(path);
            if (!ScanFolder(path, added)) {
                tree.deleteItem(added);
                continue;
            }
        } else {
            tree.setStateImage(added, IMG_NOTE);
        }
        noteMap_.set(added, path);
        previous = added;
    }
    // A folder emptied from outside goes as a scan would leave it out; one that was already
    // empty (just made by New Folder) stays until the next scan, as before.
    if (removed)
        removeIfEmpty(item);
}

void CQuilleryView::removeIfEmpty(TreeItem item) {
    const CQuilleryDoc* doc = GetDocument();
    pf::TreeControl& tree = treeControl();
    if (doc && doc->ShowAllFolders != 0)
        return;
    while (item && tree.childCount(item) == 0) {
        const TreeItem parent = tree.parentItem(item);
        RemoveItem(item);
        item = parent;
    }
}

int CQuilleryView::itemExpanding(pf::TreeExpandAction action, TreeItem item) {
    if (action == pf::TreeExpandAction::Expand)
        treeControl().setStateImage(item, IMG_FOLDER_OPEN);
    return 0;
}

int CQuilleryView::itemExpanded(pf::TreeExpandAction action, TreeItem item) {
    if (action == pf::TreeExpandAction::Collapse) {
        treeControl().collapse(item);
        treeControl().setStateImage(item, IMG_FOLDER_CLOSED);
    }
    return 0;
}

int CQuilleryView::selectionChanging(TreeItem, TreeItem newItem) {
    const std::optional<QString> path = noteMap_.lookup(newItem);
    if (!path || !IsNote(*path))
        return 0; // a folder leaves the note pane (and SkipNextOpen) as they are
    if (skipNextOpen_) {
        skipNextOpen_ = 0; // New Note opens the note itself
        return 0;
    }
    if (CQuilleryDoc* doc = GetDocument()) {
        doc->ActiveFileName = *path;
        sendHint(HINT_OPEN_NOTE);
        // The note pane kept the note it could not save: the selection stays on it.
        if (doc->NoteHeld)
            return 1;
    }
    return 0;
}

int CQuilleryView::selectionChanged(TreeItem oldItem, TreeItem) {
    // The note pane has saved the note being left; a new note it did not save goes.
    const std::optional<QString> path = noteMap_.lookup(oldItem);
    if (path && IsNote(*path) && !Storage::exists(*path))
        RemoveItem(oldItem);
    return 0;
}

void CQuilleryView::followRenamedNote(const QString& from, const QString& to) {
    pf::TreeControl& tree = treeControl();
    const TreeItem old = noteMap_.itemOf(from);
    if (!old)
        return;
    // Renamed in place, as a rename in the tree is, so the selection never moves (the pane
    // may be telling this while the person's tap changes it); an item the live tree has
    // listed under the new name already goes.
    if (const TreeItem listed = noteMap_.itemOf(to); listed && listed != old)
        RemoveItem(listed);
    noteMap_.set(old, to);
    tree.setItemText(old, DevicePath(to).lastComponent());
}

bool CQuilleryView::SelectNote(const QString& path) {
    const TreeItem item = noteMap_.itemOf(path);
    if (!item)
        return false;
    pf::TreeControl& tree = treeControl();
    tree.ensureVisible(item);
    tree.selectItem(item);
    return true;
}

bool CQuilleryView::RemoveItem(TreeItem item) {
    pf::TreeControl& tree = treeControl();
    if (!tree.contains(item))
        return false;
    std::vector<TreeItem> gone{item};
    for (std::size_t i = 0; i < gone.size(); ++i)
        for (TreeItem child = tree.firstChild(gone[i]); child; child = tree.nextSibling(child))
            gone.push_back(child);
    const TreeItem parent = tree.parentItem(item);
    if (!tree.deleteItem(item))
        return false;
    for (const TreeItem at : gone)
        noteMap_.remove(at);
    // The control closes a folder that lost its last item without telling; show it closed.
    if (parent && !tree.isExpanded(parent))
        tree.setStateImage(parent, IMG_FOLDER_CLOSED);
    return true;
}

int CQuilleryView::renameOnStorage(const QString& oldPath, const QString& newName) {
    // The new name is one component: the item stays in its folder.
    if (!Storage::isValidName(newName))
        return EINVAL;
    const QString newPath = DevicePath(oldPath).parent().child(newName).toString();
    if (Storage::move(oldPath, newPath)) {
        if (CQuilleryDoc* doc = GetDocument())
            doc->NotesChanged({oldPath, newPath});
        return 0;
    }
    const int error = Storage::lastError();
    if (Storage::exists(oldPath))
        return error;
    // A new note that was never saved has no file: it may take any name that is still free,
    // so that its first save neither fails nor replaces another note.
    if (!Storage::isValidPath(newPath))
        return EINVAL;
    return Storage::exists(newPath) ? EEXIST : 0;
}

void CQuilleryView::movePathsBelow(TreeItem folder, const QString& oldPath,
                                   const QString& newPath) {
    pf::TreeControl& tree = treeControl();
    std::vector<TreeItem> pending;
    for (TreeItem child = tree.firstChild(folder); child; child = tree.nextSibling(child))
        pending.push_back(child);
    while (!pending.empty()) {
        const TreeItem item = pending.back();
        pending.pop_back();
        if (const std::optional<QString> path = noteMap_.lookup(item))
            if (const std::optional<DevicePath> moved =
                    DevicePath(*path).movedUnder(DevicePath(oldPath), DevicePath(newPath)))
                noteMap_.set(item, moved->toString());
        for (TreeItem child = tree.firstChild(item); child; child = tree.nextSibling(child))
            pending.push_back(child);
    }
}

int CQuilleryView::labelEditEnded(TreeItem item, const std::optional<QString>& newText) {
    const std::optional<QString> oldPath = noteMap_.lookup(item);
    CQuilleryDoc* doc = GetDocument();
    if (!oldPath || !newText || !doc)
        return 1;
    const QString newPath = DevicePath(*oldPath).parent().child(*newText).toString();
    if (newPath == *oldPath)
        return 1; // confirmed without a change: nothing to move
    if (const int error = renameOnStorage(*oldPath, *newText)) {
        const bool note = IsNote(*oldPath);
        const QString reason = FailureReason::of(error, note ? FailureReason::Entry::Note
                                                             : FailureReason::Entry::Folder);
        pf::Prompts::messageBox(QStringLiteral("Error Renaming!\n%1: \n%2\ncould not be renamed "
                                               "to %3: %4.")
                                    .arg(note ? QStringLiteral("Note") : QStringLiteral("Folder"),
                                         *oldPath, *newText, reason),
                                pf::MessageButtons::Ok, pf::MessageIcon::None, this);
        return 0;
    }
    noteMap_.set(item, newPath);
    if (!IsNote(*oldPath)) {
        movePathsBelow(item, *oldPath, newPath);
        // Changes in the renamed folder are reported under its new path from now on.
        scannedFolders_.move(*oldPath, newPath);
        liveTree_->watch(scannedFolders_);
    }
    // The open note keeps being saved where it now is, and the marked note is still found:
    // each itself renamed, or in a renamed folder.
    const DevicePath from(*oldPath);
    const DevicePath to(newPath);
    const std::optional<DevicePath> active = DevicePath(doc->ActiveFileName).movedUnder(from, to);
    if (active)
        doc->ActiveFileName = active->toString();
    doc->Marked.follow(from, to);
    const bool activeMoved = active.has_value();
    killFocus();
    if (activeMoved)
        sendHint(HINT_NOTE_RENAMED);
    return 1;
}

pf::TreeItem CQuilleryView::markedNoteItem() const {
    return contextMenu_->MarkedNoteItem;
}

void CQuilleryView::onSize(QSize) {
    if (const TreeItem selected = treeControl().selectedItem())
        treeControl().ensureVisible(selected);
}

QString CQuilleryView::FormatNoteName(const QString& folderName) const {
    const CQuilleryDoc* doc = GetDocument();
    const pf::LocalTime now = pf::Clock::now(); // once: no two tokens straddle a second
    return ::FormatNoteName(doc ? doc->NewNoteFormat : QString(), folderName, now);
}

void CQuilleryView::NewFolder() {
    // The new item is named in the tree, which Find must give back first.
    if (finder_)
        finder_->close();
    const QString path = UniquePath(DevicePath(rootPath_), QStringLiteral("New Folder"));
    if (!Storage::createFolder(path)) {
        pf::Prompts::messageBox(
            QStringLiteral("Folder: \n%1\ncould not be created: %2.")
                .arg(path, FailureReason::of(Storage::lastError(), FailureReason::Entry::Folder)),
            pf::MessageButtons::Ok, pf::MessageIcon::Warning, this);
        return;
    }
    // Watched from the start, so that notes another program puts in it show.
    Storage::FileId id;
    if (Storage::list(path, &id) && scannedFolders_.enter(path, id))
        liveTree_->watch(scannedFolders_);
    pf::TreeControl& tree = treeControl();
    const TreeItem item = tree.insertItem(DevicePath(path).lastComponent());
    tree.setStateImage(item, IMG_FOLDER_CLOSED);
    tree.ensureVisible(item);
    noteMap_.set(item, path);
    tree.beginLabelEdit(item);
}

void CQuilleryView::NewNote() {
    if (finder_)
        finder_->close();
    CQuilleryDoc* doc = GetDocument();
    pf::TreeControl& tree = treeControl();
    const TreeItem selected = tree.selectedItem();
    const std::optional<QString> selectedPath = noteMap_.lookup(selected);
    if (!doc || !selectedPath)
        return;
    killFocus();
    sendHint(HINT_SAVE_NOTE);
    // The note pane kept a note it could not save: the new note would take its place.
    if (doc->NoteHeld)
        return;

    const std::optional<NoteTarget> target = NoteTargetOf(tree, noteMap_, selected);
    if (!target)
        return;
    const TreeItem parent = target->parent;
    const QString& folder = target->folder;
    // The note is named after the folder that shows it; a top-level note's folder is "Note".
    const QString folderName = parent ? tree.itemText(parent) : QStringLiteral("Note");

    // The name as the pattern gives it, with "_" where a file name cannot hold a character.
    const QString base = StorableName(FormatNoteName(folderName));
    const QString path = UniquePath(DevicePath(folder), base, NoteExtension);

    const TreeItem item = tree.insertItem(DevicePath(path).lastComponent(), parent);
    if (!item)
        return;
    noteMap_.set(item, path);
    tree.setStateImage(item, IMG_NOTE);
    skipNextOpen_ = 1;
    tree.selectItem(item);
    tree.ensureVisible(item);
    doc->ActiveFileName = path;
    doc->NewNoteItem = item;
    killFocus();
    sendHint(HINT_NEW_NOTE);
}

int CQuilleryView::gesture(int gestureId, QPoint screenPos) {
    if (gestureId == pf::GN_CONTEXTMENU)
        OnContextMenu(screenPos);
    return 0;
}

int CQuilleryView::keyDown(int key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    switch (key) {
    case Qt::Key_Delete:
        if (const pf::TreeItem item = treeControl().selectedItem())
            contextMenu_->deleteEntry(item);
        return 1;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return 1;
    default:
        return 0;
    }
}

void CQuilleryView::OnContextMenu(QPoint screenPos) {
    contextMenu_->show(screenPos);
}
