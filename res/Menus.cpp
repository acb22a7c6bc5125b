/*
 * Builds the program's menus, menu bar, toolbar, shortcuts and action names as plain values from
 * tables written in code. The numbers of ResourceIds.hpp tie them together: a menu item and a key
 * for the same command carry the same number, and actionName() turns such a number into an object
 * name. menuBar() takes its drop-downs from menu() and its labels from string(). No state is kept
 * between calls, so the functions can be called in any order.
 */
#include "res/Menus.hpp"

#include "res/ResourceIds.hpp"
#include "res/Strings.hpp"

namespace res {

using pf::Menu;

// The main menu has two titled popups. The other five menus each wrap their items in a single
// popup with an empty title, so in every menu built here the commands sit one level below the
// returned object.
pf::Menu menu(int id) {
    switch (id) {
    // The order of the two popups matters: menuBar() refers to them by position, 0 for Edit and 1
    // for Tools, so a popup put before them would shift both.
    case IDR_MAINFRAME:
        return Menu({
            Menu::popupItem(
                QStringLiteral("Edit"),
                {Menu::command(ID_EDIT_UNDO, QStringLiteral("Undo")),
                 Menu::command(ID_EDIT_REDO, QStringLiteral("Redo")), Menu::separatorItem(),
                 Menu::command(ID_EDIT_CUT, QStringLiteral("Cut")),
                 Menu::command(ID_EDIT_COPY, QStringLiteral("Copy")),
                 Menu::command(ID_EDIT_PASTE, QStringLiteral("Paste")), Menu::separatorItem(),
                 Menu::command(ID_EDIT_SELECT_ALL, QStringLiteral("Select All"))}),
            Menu::popupItem(
                QStringLiteral("Tools"),
                {Menu::command(ID_APP_ABOUT, QStringLiteral("About Quillery...")),
                 Menu::separatorItem(), Menu::command(ID_OPTIONS, QStringLiteral("Options")),
                 Menu::command(ID_REFRESH, QStringLiteral("Refresh")), Menu::separatorItem(),
                 Menu::command(ID_CLOSE, QStringLiteral("Close")), Menu::separatorItem(),
                 Menu::command(ID_FIND, QStringLiteral("Find..."))}),
        });
    case IDM_CONTEXT:
        return Menu({Menu::popupItem(
            QString(),
            {Menu::command(ID_DELETE, QStringLiteral("Delete")), Menu::separatorItem(),
             Menu::command(ID_SELECT_NOTE, QStringLiteral("Select Note")),
             Menu::command(ID_COPY_HERE, QStringLiteral("Copy Here...")),
             Menu::command(ID_MOVE_HERE, QStringLiteral("Move Here...")), Menu::separatorItem(),
             Menu::command(ID_BEAM_NOTE, QStringLiteral("Beam Note..."), true),
             Menu::separatorItem(), Menu::command(ID_EXPORT_NOTE, QStringLiteral("Export...")),
             Menu::command(ID_PRINT_NOTE, QStringLiteral("Print..."))})});
    // An item's position does not tell its number: Grid Lines stands between Dotted Lines (32806)
    // and Ruled Lines (32807) but is 32812. Go by the command number, not by an offset from the
    // first item.
    case IDM_STYLE:
        return Menu({Menu::popupItem(
            QString(), {Menu::command(ID_STYLE_NONE, QStringLiteral("None")), Menu::separatorItem(),
                        Menu::command(ID_STYLE_DOTTED, QStringLiteral("Dotted Lines")),
                        Menu::command(ID_STYLE_GRID, QStringLiteral("Grid Lines")),
                        Menu::command(ID_STYLE_RULED, QStringLiteral("Ruled Lines")),
                        Menu::command(ID_STYLE_LEFT_MARGIN, QStringLiteral("Left Margin")),
                        Menu::command(ID_STYLE_TOP_MARGIN, QStringLiteral("Top Margin")),
                        Menu::command(ID_STYLE_TOP_LEFT_MARGIN, QStringLiteral("Top Left margin")),
                        Menu::command(ID_STYLE_YELLOW, QStringLiteral("Yellow Background"))})});
    // The steps are uneven while the numbers run on by one (32821 is 75%, 32822 is 100%, 32823 is
    // 150%), so a zoom factor cannot be calculated from the command number.
    case IDM_ZOOM:
        return Menu(
            {Menu::popupItem(QString(), {Menu::command(ID_ZOOM_75, QStringLiteral("75%")),
                                         Menu::command(ID_ZOOM_100, QStringLiteral("100%")),
                                         Menu::command(ID_ZOOM_150, QStringLiteral("150%")),
                                         Menu::command(ID_ZOOM_200, QStringLiteral("200%")),
                                         Menu::command(ID_ZOOM_300, QStringLiteral("300%"))})});
    // Two groups of three share this popup: the views above the separator and the ink modes below
    // it.
    case IDM_PENMODE:
        return Menu({Menu::popupItem(
            QString(),
            {Menu::command(ID_VIEW_TYPING, QStringLiteral("Typing View")),
             Menu::command(ID_VIEW_WRITING, QStringLiteral("Writing View")),
             Menu::command(ID_VIEW_DRAWING, QStringLiteral("Drawing View")), Menu::separatorItem(),
             Menu::command(ID_INK_PEN, QStringLiteral("Pen Mode")),
             Menu::command(ID_INK_SELECT, QStringLiteral("Select Mode")),
             Menu::command(ID_INK_SPACE, QStringLiteral("Space Mode"))})});
    // The separator parts the folder and date tokens from the time tokens. Here too the order is
    // not that of the numbers: Day (32851) comes before Year (32850).
    case IDM_TOKENS:
        return Menu({Menu::popupItem(
            QString(), {Menu::command(ID_TOKEN_FOLDER, QStringLiteral("Folder Name")),
                        Menu::command(ID_TOKEN_MONTH, QStringLiteral("Month")),
                        Menu::command(ID_TOKEN_DAY, QStringLiteral("Day")),
                        Menu::command(ID_TOKEN_YEAR, QStringLiteral("Year")), Menu::separatorItem(),
                        Menu::command(ID_TOKEN_HOUR, QStringLiteral("Hour")),
                        Menu::command(ID_TOKEN_MINUTE, QStringLiteral("Minute")),
                        Menu::command(ID_TOKEN_SECONDS, QStringLiteral("Seconds"))})});
    // A number of another kind of resource, such as IDB_STATES (133), also ends here and gives a
    // menu without items, not an error.
    default:
        return Menu();
    }
}

// Each entry joins the string number of a label, the button's own command and the position of its
// popup: {IDS_EDIT, ID_MENU_EDIT, 0} is the button labelled string(102), "Edit", for the first
// popup. The labels come from the string table through the lambda, not from the popup titles, so a
// renamed menu needs both texts changed.
pf::MenuBarResource menuBar() {
    return {menu(IDR_MAINFRAME),
            {{IDS_EDIT, ID_MENU_EDIT, 0}, {IDS_TOOLS, ID_MENU_TOOLS, 1}},
            [](int stringId) { return string(stringId); }};
}

// The picture path lies in the compiled-in resources, which initPictures() registers, so that call
// must come before the picture is loaded. All six commands also have a text in string().
pf::ToolBarResource toolBar() {
    return {QStringLiteral(":/res/bitmaps/bitmap128.svg"),
            16,
            {ID_NEW_NOTE, ID_NEW_FOLDER, ID_PEN_MODE, ID_STYLE, ID_ZOOM, ID_ERASE}};
}

// Ctrl+N sends ID_FILE_NEW, not the toolbar's ID_NEW_NOTE. Redo and Select All are in the Edit
// menu but have no key in this table.
std::vector<pf::Accelerator> accelerators() {
    return {{QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
            {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
            {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
            {QKeySequence(Qt::CTRL | Qt::Key_Q), ID_APP_EXIT},
            {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
            {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
            {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
            {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
            {QKeySequence(Qt::CTRL | Qt::Key_F), ID_FIND}};
}

// The names follow no strict pattern (ID_FILE_NEW gives "actionFileNew", ID_FILE_SAVE gives
// "actionSave"), so they are listed one by one and cannot be derived from the constants.
QString actionName(int command) {
    switch (command) {
    case ID_MENU_EDIT:
        return QStringLiteral("editMenu");
    case ID_MENU_TOOLS:
        return QStringLiteral("toolsMenu");
    case ID_FILE_NEW:
        return QStringLiteral("actionFileNew");
    case ID_FILE_OPEN:
        return QStringLiteral("actionFileOpen");
    case ID_FILE_SAVE:
        return QStringLiteral("actionSave");
    case ID_APP_EXIT:
        return QStringLiteral("actionExit");
    case ID_APP_ABOUT:
        return QStringLiteral("actionAbout");
    case ID_EDIT_UNDO:
        return QStringLiteral("actionUndo");
    case ID_EDIT_REDO:
        return QStringLiteral("actionRedo");
    case ID_EDIT_CUT:
        return QStringLiteral("actionCut");
    case ID_EDIT_COPY:
        return QStringLiteral("actionCopy");
    case ID_EDIT_PASTE:
        return QStringLiteral("actionPaste");
    case ID_EDIT_SELECT_ALL:
        return QStringLiteral("actionSelectAll");
    case ID_OPTIONS:
        return QStringLiteral("actionOptions");
    case ID_NEW_FOLDER:
        return QStringLiteral("actionNewFolder");
    case ID_ERASE:
        return QStringLiteral("actionErase");
    case ID_STYLE:
        return QStringLiteral("actionStyle");
    case ID_NEW_NOTE:
        return QStringLiteral("actionNewNote");
    case ID_REFRESH:
        return QStringLiteral("actionRefresh");
    case ID_CLOSE:
        return QStringLiteral("actionClose");
    case ID_FIND:
        return QStringLiteral("actionFind");
    case ID_ZOOM:
        return QStringLiteral("actionZoom");
    case ID_PEN_MODE:
        return QStringLiteral("actionPenMode");
    // The items of the style, zoom, pen mode and token menus end here, without a name.
    default:
        return QString();
    }
}

} // namespace res
