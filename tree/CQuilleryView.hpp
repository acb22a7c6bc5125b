#pragma once

#include "platform/framework/View.hpp"

/// The lower pane: the tree of folders and notes under the root folder.
class CQuilleryView : public pf::View {
    Q_OBJECT
public:
    CQuilleryView();

    /// Rebuilds the whole tree from the storage.
    void Refresh();
    /// Creates a uniquely named folder in the root folder and opens its label for editing.
    void NewFolder();
    /// Creates a new, automatically named note beside or inside the selected item.
    void NewNote();
};
