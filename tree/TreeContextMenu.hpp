#pragma once

#include "platform/tree/TreeItem.hpp"

#include <QPoint>
#include <QString>

class CQuilleryView;
class NoteMap;

/// The tree's context menu (menu 135): Delete, Select Note, Copy Here and Move Here on the
/// item that was held, then our own Export... and Print... of a note. It works on the view's
/// tree and NoteMap and on the document's marked note.
class TreeContextMenu {
public:
    TreeContextMenu(CQuilleryView& view, NoteMap& noteMap);

    /// Selects the item at `screenPos`, shows the menu there and carries out the chosen
    /// command. No item there: no menu.
    void show(QPoint screenPos);
    /// The tree was rebuilt: the marked note's new item shows the mark again.
    void treeRebuilt();
    /// The menu's Delete on `item`: asks, then moves the note or the folder with its content to
    /// the desktop's trash; where no trash can be had, asks again before deleting for good. A
    /// deletion the storage refuses is told with its reason, and the tree keeps what is left.
    void deleteEntry(pf::TreeItem item);

    /// The item that was given the marked picture, or none. The marked note itself is the
    /// document's.
    pf::TreeItem MarkedNoteItem;

private:
    void selectNote(pf::TreeItem item);
    void copyOrMoveHere(pf::TreeItem item, bool move);
    void outputNote(const QString& path, bool print);
    /// Moves or copies the note: 0, or the errno of the failure. `leftBoth` tells a move
    /// that failed after its copy was in place, which leaves the note in both places.
    int transfer(const QString& from, const QString& to, bool move, bool& leftBoth);
    void clearMark();
    pf::TreeItem markedItem() const;
    void dropActiveNote();
    /// The removal of the folder `path`, shown by `folder`, failed part-way: the tree, the
    /// open note and the mark are brought in line with what is left of it.
    void showWhatIsLeft(pf::TreeItem folder, const QString& path);
    void sendHint(int hint);

    CQuilleryView& view_;
    NoteMap& noteMap_;
};
