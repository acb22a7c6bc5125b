#pragma once

// Numbers of the program's commands, menus, strings, pictures and dialogs.
namespace res {

// Resources
inline constexpr int IDR_MAINFRAME = 128; ///< document string, menu, menu bar, toolbar, icon
inline constexpr int IDM_CONTEXT = 135;   ///< the tree's context menu
inline constexpr int IDB_STATES = 133;    ///< the tree's state images
inline constexpr int IDM_STYLE = 141;
inline constexpr int IDM_ZOOM = 146;
inline constexpr int IDM_PENMODE = 147;
inline constexpr int IDM_TOKENS = 148;
inline constexpr int IDD_OPTIONS = 134;
inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDS_EDIT = 102;
inline constexpr int IDS_TOOLS = 103;
inline constexpr int IDS_TIP_EDIT = 65001;
inline constexpr int IDS_TIP_TOOLS = 65002;

// Menu-bar buttons
inline constexpr int ID_MENU_EDIT = 105;
inline constexpr int ID_MENU_TOOLS = 106;

// Framework commands
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_REDO = 57644;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_SELECT_ALL = 32845;

// The program's commands
inline constexpr int ID_OPTIONS = 32774;
inline constexpr int ID_NEW_FOLDER = 32777;
inline constexpr int ID_ERASE = 32778;
inline constexpr int ID_STYLE = 32781;
inline constexpr int ID_NEW_NOTE = 32782;
inline constexpr int ID_REFRESH = 32783;
inline constexpr int ID_CLOSE = 32793;
inline constexpr int ID_ZOOM = 32794;
inline constexpr int ID_PEN_MODE = 32816;
inline constexpr int ID_FIND = 32860; ///< Find notes by their words (Ctrl+F)

// Context menu 135
inline constexpr int ID_DELETE = 32792;
inline constexpr int ID_SELECT_NOTE = 32841;
inline constexpr int ID_MOVE_HERE = 32842;
inline constexpr int ID_COPY_HERE = 32843;
inline constexpr int ID_BEAM_NOTE = 32817;
// Our own items of context menu 135, after the design's.
inline constexpr int ID_EXPORT_NOTE = 32860;
inline constexpr int ID_PRINT_NOTE = 32861;

// Style menu 141
inline constexpr int ID_STYLE_NONE = 32805;
inline constexpr int ID_STYLE_DOTTED = 32806;
inline constexpr int ID_STYLE_RULED = 32807;
inline constexpr int ID_STYLE_LEFT_MARGIN = 32808;
inline constexpr int ID_STYLE_TOP_MARGIN = 32809;
inline constexpr int ID_STYLE_TOP_LEFT_MARGIN = 32810;
inline constexpr int ID_STYLE_YELLOW = 32811;
inline constexpr int ID_STYLE_GRID = 32812;

// Zoom menu 146
inline constexpr int ID_ZOOM_75 = 32821;
inline constexpr int ID_ZOOM_100 = 32822;
inline constexpr int ID_ZOOM_150 = 32823;
inline constexpr int ID_ZOOM_200 = 32824;
inline constexpr int ID_ZOOM_300 = 32825;

// Pen mode menu 147
inline constexpr int ID_VIEW_TYPING = 32831;
inline constexpr int ID_VIEW_WRITING = 32832;
inline constexpr int ID_VIEW_DRAWING = 32833;
inline constexpr int ID_INK_PEN = 32834;
inline constexpr int ID_INK_SELECT = 32835;
inline constexpr int ID_INK_SPACE = 32836;

// Token menu 148
inline constexpr int ID_TOKEN_MONTH = 32849;
inline constexpr int ID_TOKEN_YEAR = 32850;
inline constexpr int ID_TOKEN_DAY = 32851;
inline constexpr int ID_TOKEN_FOLDER = 32852;
inline constexpr int ID_TOKEN_HOUR = 32853;
inline constexpr int ID_TOKEN_MINUTE = 32854;
inline constexpr int ID_TOKEN_SECONDS = 32855;

} // namespace res
