#pragma once

#include "model/ScannedFolders.hpp"
#include "platform/framework/TreeControlView.hpp"
#include "platform/tree/TreeOutline.hpp"
#include "tree/NoteMap.hpp"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>

class CQuilleryDoc;
class NoteFinder;
class LiveTree;
class TreeContextMenu;

namespace pf {
class UniqueFd;
class ImageList;
} // namespace pf

/// The lower pane: the tree of folders and notes under the root folder. Tapping a note opens
/// it in the note pane, labels rename on the storage, and New Folder and New Note create items.
class CQuilleryView : public pf::TreeControlView {
    Q_OBJECT
public:
    /// The tree style the view adds to its creation style.
    static constexpr unsigned TreeStyle = pf::TVS_HASBUTTONS | pf::TVS_HASLINES |
                                          pf::TVS_LINESATROOT | pf::TVS_EDITLABELS |
                                          pf::TVS_SHOWSELALWAYS;
    /// The state images of bitmap 133.
    enum StateImage : int {
        IMG_FOLDER_OPEN = 1,
        IMG_FOLDER_CLOSED = 2,
        IMG_NOTE = 3,
        IMG_NOTE_MARKED = 4,
    };

    /// The creation style `style` with the tree's own style bits added.
    static constexpr unsigned PreCreateWindow(unsigned style) { return style | TreeStyle; }

    CQuilleryView();
    ~CQuilleryView() override;

    CQuilleryDoc* GetDocument() const;

    /// Takes the root folder from the document and builds the tree; attaches Find once the
    /// document has its note search.
    void onInitialUpdate() override;
    /// Relabels a new note named after its first line; rebuilds the tree for a new root.
    void onUpdate(pf::View* sender, int hint) override;

    /// Rebuilds the whole tree from the storage and selects the active note.
    void Refresh();
    /// Opens the note at `path`, saving the note being left, and selects it in the tree, which
    /// is rebuilt first so that a note just copied into the storage is listed.
    void ShowNote(const QString& path);
    /// Adds the notes and folders of `folder` below `parent`, following links to folders but
    /// not one that leads back into a folder above; true when `folder` is to be shown (it holds a
    /// note at some depth, or every folder is shown). `previous`, when given, holds the texts
    /// of the tree the scan replaces (its top level `folder`'s entries), which the new items
    /// take wherever their names are the same.
    bool ScanFolder(const QString& folder, pf::TreeItem parent,
                    pf::TreeOutline* previous = nullptr);
    /// The name pattern of the document expanded with `folderName` and the time now.
    QString FormatNoteName(const QString& folderName) const;
    /// Creates a uniquely named folder in the root folder and opens its label for editing.
    void NewFolder();
    /// Creates a new, automatically named note beside or inside the selected item.
    void NewNote();
    /// A context menu was asked for at `screenPos` (tap-and-hold or right click): shows the
    /// menu for the item there and carries out the chosen command.
    void OnContextMenu(QPoint screenPos);
    /// Selects the note at `path` as a tap on its item does, making it visible; false when
    /// the tree has no item for it.
    bool SelectNote(const QString& path);
    /// Find on this tree; none before the initial update or without a note search.
    NoteFinder* Finder() const { return finder_; }
    /// Removes `item` with everything below it, and their NoteMap entries. False when the
    /// item is not in the tree.
    bool RemoveItem(pf::TreeItem item);
    /// Brings the items of `folders` (device paths whose entries changed) in line with the
    /// storage, keeping the selection, the open note's item and the expanded folders, then
    /// says so with storageChanged. The live tree calls it once per batch of changes.
    void UpdateFolders(const QStringList& folders);

    const NoteMap& noteMap() const { return noteMap_; }
    /// The item that shows the marked note's picture, or none.
    pf::TreeItem markedNoteItem() const;
    const QString& rootPath() const { return rootPath_; }
    pf::TreeItem itemToSelect() const { return itemToSelect_; }
    bool skipNextOpen() const { return skipNextOpen_ != 0; }
    /// How many times the state image list was made (once per view).
    int imageListsMade() const { return imageListsMade_; }
    /// How many batches of changed folders UpdateFolders has brought in.
    int folderUpdates() const { return folderUpdates_; }
    const LiveTree& liveTree() const { return *liveTree_; }

signals:
    /// The entries of `folders` (device paths) changed on the storage, by this program or
    /// another, and the tree now shows them; sent once per batch.
    void storageChanged(const QStringList& folders);

protected:
    int selectionChanging(pf::TreeItem oldItem, pf::TreeItem newItem) override;
    int selectionChanged(pf::TreeItem oldItem, pf::TreeItem newItem) override;
    int itemExpanding(pf::TreeExpandAction action, pf::TreeItem item) override;
    int itemExpanded(pf::TreeExpandAction action, pf::TreeItem item) override;
    int labelEditEnded(pf::TreeItem item, const std::optional<QString>& newText) override;
    int gesture(int gestureId, QPoint screenPos) override;
    /// Delete deletes the selected item as the context menu's Delete does; Enter moves the
    /// focus on to the note, as Tab does.
    int keyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void onSize(QSize size) override;

private:
    void sendHint(int hint);
    /// Renames the entry at `oldPath` to `newName` in its folder; 0, or the system error code
    /// that made it fail.
    int renameOnStorage(const QString& oldPath, const QString& newName);
    void movePathsBelow(pf::TreeItem folder, const QString& oldPath, const QString& newPath);
    /// The open note's item follows the note another program renamed from `from` to `to`:
    /// renamed in place, the selection left as it is.
    void followRenamedNote(const QString& from, const QString& to);
    /// The item that shows `folder` (null for the root folder); nullopt when none does.
    std::optional<pf::TreeItem> itemOfFolder(const QString& folder) const;
    /// Adds and removes the children of `item`, which shows `folder`, to match its entries.
    void syncChildren(const QString& folder, pf::TreeItem item);
    /// Without ShowAllFolders, removes `item` and the folders above it that were left empty.
    /// Null (the root folder) is never removed.
    void removeIfEmpty(pf::TreeItem item);
    /// What a scan carries from a folder down to the folders in it.
    struct Descent {
        std::vector<pf::Storage::FileId> idsAbove; ///< the entered folders above the one scanned
        int openAllowed = 0;                       ///< how many more folders it may hold open
        QString activeName;                        ///< the last component of the open note's path
        pf::TreeOutline* previous = nullptr; ///< the texts of the tree being replaced, to take
    };
    /// ScanFolder of `folder`, which is `self` of the folder above when it is not the folder
    /// scanned first; `above`, when given, holds the folder that holds `folder` open. `shown`
    /// is the item of the tree being replaced that showed the same folder (none: no children).
    bool scanFolder(const QString& folder, const pf::Storage::Entry* self, pf::TreeItem parent,
                    const pf::UniqueFd* above, pf::TreeOutline::Item shown, Descent& descent);

    std::int32_t skipNextOpen_ = 0;
    pf::TreeItem itemToSelect_;
    QString rootPath_;
    std::unique_ptr<pf::ImageList> stateImages_;
    NoteMap noteMap_;
    ScannedFolders scannedFolders_;
    int imageListsMade_ = 0;
    std::unique_ptr<TreeContextMenu> contextMenu_;
    std::unique_ptr<LiveTree> liveTree_;
    int folderUpdates_ = 0;
    NoteFinder* finder_ = nullptr; ///< a child of the view
};
