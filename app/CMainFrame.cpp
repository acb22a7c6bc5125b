/*
 * Builds the main window's contents and turns commands into calls on the tree pane. The
 * constructor only binds handlers; each one looks the tree up when its command runs, so binding
 * can come before any pane exists. onCreate sets up the command bar, onCreateClient fills a
 * splitter of two rows and one column, and the pane accessors depend on that layout.
 */
#include "app/CMainFrame.hpp"

#include "find/NoteFinder.hpp"
#include "notepane/CNotesPreview.hpp"
#include "res/Menus.hpp"
#include "res/ResourceIds.hpp"
#include "res/Strings.hpp"
#include "tree/CQuilleryView.hpp"

namespace {
// The strings of the tool-tip table: the two menu-bar buttons, then the six toolbar buttons.
constexpr int ToolTipStrings[] = {res::IDS_TIP_EDIT,  res::IDS_TIP_TOOLS, res::ID_NEW_NOTE,
                                  res::ID_NEW_FOLDER, res::ID_PEN_MODE,   res::ID_STYLE,
                                  res::ID_ZOOM,       res::ID_ERASE};
} // namespace

CMainFrame::CMainFrame() {
    setObjectName(QStringLiteral("mainFrame"));
    setCommandNames(res::actionName);
    bindCommand(res::ID_NEW_FOLDER, [this] {
        if (CQuilleryView* view = tree())
            view->NewFolder();
    });
    const auto newNote = [this] {
        if (CQuilleryView* view = tree())
            view->NewNote();
    };
    bindCommand(res::ID_NEW_NOTE, newNote);
    // Ctrl+N: desktop users expect it to make a new note.
    bindCommand(res::ID_FILE_NEW, newNote);
    bindCommand(res::ID_REFRESH, [this] {
        if (CQuilleryView* view = tree())
            view->Refresh();
    });
    bindCommand(res::ID_FIND, [this] {
        if (CQuilleryView* view = tree(); view && view->Finder())
            view->Finder()->open();
    });
}

int CMainFrame::onCreate() {
    if (pf::FrameWindow::onCreate() == -1)
        return -1;
    for (int id : ToolTipStrings)
        toolTips_ << res::string(id);
    // The chain stops at the first step that fails, and -1 passes the failure on just as the base
    // class check above does.
    if (!commandBar_.create(this, CommandBarStyle, CommandBarId) ||
        !commandBar_.insertMenuBar(res::menuBar()) || !commandBar_.loadToolBar(res::toolBar()) ||
        !commandBar_.setToolTips(toolTips_))
        return -1;
    commandBar_.setBarStyle(pf::CommandBar::StyleTooltips | pf::CommandBar::StyleFlyby |
                            pf::CommandBar::StyleSizeFixed);
    return 0;
}

bool CMainFrame::onCreateClient(pf::CreateContext& context) {
    // The note pane goes in row 0 and the tree in row 1. The accessors below cast by these
    // positions, so the rows cannot be swapped here alone.
    return splitter_.createStatic(this, 2, 1) &&
           splitter_.createView(
               0, 0, [] { return new CNotesPreview; }, QSize(0, NotePaneHeight), context) &&
           splitter_.createView(
               1, 0, [] { return new CQuilleryView; }, QSize(0, 0), context);
}

CNotesPreview* CMainFrame::notePane() const {
    return static_cast<CNotesPreview*>(splitter_.pane(0, 0));
}

CQuilleryView* CMainFrame::tree() const {
    return static_cast<CQuilleryView*>(splitter_.pane(1, 0));
}

int CMainFrame::notePaneHeight() const {
    // An empty list has no front(), so a splitter without rows counts as height 0.
    const QList<int> sizes = splitter_.sizes();
    return sizes.isEmpty() ? 0 : sizes.front();
}

void CMainFrame::setNotePaneHeight(int height) {
    splitter_.setRowHeight(0, height);
}
