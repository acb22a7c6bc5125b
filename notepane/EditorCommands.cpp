/*
 * Connects the pane's popup buttons and editing commands to its ink editor. bindTo passes a
 * handler for each command to the callback it is given, and each handler asks the pane for the
 * editor only when it runs, because the pane destroys and recreates its editor as notes are
 * opened. The popups are driven by tables: a Group pairs command ids with editor values and names
 * the getter and setter, so runPopup can mark the current setting and apply the chosen one without
 * code for each menu.
 */
#include "notepane/EditorCommands.hpp"

#include "notepane/CNotesPreview.hpp"
#include "platform/framework/CommandBar.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/prompts/Prompts.hpp"
#include "res/Menus.hpp"
#include "res/ResourceIds.hpp"

#include <QPointer>
#include <vector>

using pf::ink::InkEditor;

namespace {

// One radio group of a popup: its id range, each item's value, and the editor setting it shows.
struct Group {
    int first;
    int last;
    std::vector<std::pair<int, int>> items; ///< command id, value
    int (InkEditor::*get)() const;
    void (InkEditor::*set)(int);
};

// A value outside the table, such as a zoom of 120, gives 0 instead of an item's id.
int itemFor(const Group& group, int value) {
    for (const auto& [id, itemValue] : group.items)
        if (itemValue == value)
            return id;
    return 0;
}

} // namespace

// `command` is both the id that opens the popup and the bar button shown as checked while it is
// open; `menu` is the resource whose first submenu is shown.
struct EditorCommands::Popup {
    int command;
    int menu;
    std::vector<Group> groups; ///< in the order they are read from the editor
};

namespace {

using namespace pf::ink;

const Group StyleGroup{res::ID_STYLE_NONE,
                       res::ID_STYLE_GRID,
                       {{res::ID_STYLE_NONE, PageNone},
                        {res::ID_STYLE_DOTTED, PageDottedLines},
                        {res::ID_STYLE_GRID, PageGridLines},
                        {res::ID_STYLE_RULED, PageRuledLines},
                        {res::ID_STYLE_LEFT_MARGIN, PageLeftMargin},
                        {res::ID_STYLE_TOP_MARGIN, PageTopMargin},
                        {res::ID_STYLE_TOP_LEFT_MARGIN, PageTopLeftMargin},
                        {res::ID_STYLE_YELLOW, PageYellowBackground}},
                       &InkEditor::pageStyle,
                       &InkEditor::setPageStyle};

const Group InkModeGroup{
    res::ID_INK_PEN,
    res::ID_INK_SPACE,
    {{res::ID_INK_PEN, InkPen}, {res::ID_INK_SELECT, InkSelect}, {res::ID_INK_SPACE, InkSpace}},
    &InkEditor::inkMode,
    &InkEditor::setInkMode};

const Group ViewGroup{res::ID_VIEW_TYPING,
                      res::ID_VIEW_DRAWING,
                      {{res::ID_VIEW_TYPING, ViewTyping},
                       {res::ID_VIEW_WRITING, ViewWriting},
                       {res::ID_VIEW_DRAWING, ViewDrawing}},
                      &InkEditor::view,
                      &InkEditor::setView};

const Group ZoomGroup{res::ID_ZOOM_75,
                      res::ID_ZOOM_300,
                      {{res::ID_ZOOM_75, 75},
                       {res::ID_ZOOM_100, 100},
                       {res::ID_ZOOM_150, 150},
                       {res::ID_ZOOM_200, 200},
                       {res::ID_ZOOM_300, 300}},
                      &InkEditor::zoom,
                      &InkEditor::setZoom};

} // namespace

EditorCommands::EditorCommands(CNotesPreview& pane) : pane_(pane) {}

void EditorCommands::bindTo(const Bind& bind) {
    static const Popup Style{res::ID_STYLE, res::IDM_STYLE, {StyleGroup}};
    static const Popup PenMode{res::ID_PEN_MODE, res::IDM_PENMODE, {InkModeGroup, ViewGroup}};
    static const Popup Zoom{res::ID_ZOOM, res::IDM_ZOOM, {ZoomGroup}};
    // The handlers keep these pointers after bindTo returns, which is why the popups are static.
    // They also keep `this`, so this object must outlive the bindings.
    for (const Popup* popup : {&Style, &PenMode, &Zoom})
        bind(popup->command, [this, popup] { runPopup(*popup); }, {});
    bind(res::ID_ERASE, [this] { erase(); }, {});

    // Each runs only with an editor; a missing editor answers every question with "no".
    const auto on = [this](void (InkEditor::*action)()) {
        // Captures `action` by value, since the outer lambda's parameter is gone by the time the
        // command runs.
        return [this, action] {
            if (InkEditor* editor = pane_.Editor())
                (editor->*action)();
        };
    };
    const auto when = [this](bool (InkEditor::*can)() const) {
        return [this, can](pf::CommandState& state) {
            const InkEditor* editor = pane_.Editor();
            state.enabled = editor && (editor->*can)();
        };
    };
    bind(res::ID_EDIT_UNDO, on(&InkEditor::undo), when(&InkEditor::canUndo));
    bind(res::ID_EDIT_REDO, on(&InkEditor::redo), when(&InkEditor::canRedo));
    // Cut and Copy pass no updater, so nothing here ties their enabled state to a selection.
    bind(res::ID_EDIT_CUT, on(&InkEditor::cut), {});
    bind(res::ID_EDIT_COPY, on(&InkEditor::copy), {});
    bind(res::ID_EDIT_PASTE, on(&InkEditor::paste), when(&InkEditor::canPaste));
    bind(res::ID_EDIT_SELECT_ALL,
         [this] {
             if (InkEditor* editor = pane_.Editor())
                 editor->setSelection(0, -1);
         },
         {});
}

EditorCommands::Placement EditorCommands::popupPlacement(int command) const {
    const pf::CommandBar* bar = pane_.commandBar();
    const QRect button = bar ? bar->buttonScreenRect(command) : QRect();
    // Covers both a missing bar and a button without a screen rectangle: the menu then hangs from
    // the middle of the pane's top edge.
    if (button.isEmpty()) {
        const QPoint top = pane_.mapToGlobal(QPoint(pane_.width() / 2, 0));
        return {top, pf::PopupReturnCommand | pf::PopupCenterAlign | pf::PopupTopAlign};
    }
    const QWidget* window = pane_.window();
    // Mapped to global because the button's rectangle is in screen coordinates. With a window 800
    // high at y 100 the centre is 499: a button at y 110, 30 high, has its centre at 124 and the
    // menu starts at 140; for one at y 860 the menu's bottom edge sits at 860.
    const QPoint windowCentre = window->mapToGlobal(window->rect().center());
    // Most of the window lies below a button of a bar at its top: the menu drops down.
    if (button.center().y() <= windowCentre.y())
        return {QPoint(button.center().x(), button.top() + button.height()),
                pf::PopupReturnCommand | pf::PopupCenterAlign | pf::PopupTopAlign};
    return {QPoint(button.center().x(), button.top()),
            pf::PopupReturnCommand | pf::PopupCenterAlign | pf::PopupBottomAlign};
}

void EditorCommands::runPopup(const Popup& popup) {
    // Guarded pointers, here and for the editor: either object may be destroyed while the menu
    // waits for a choice.
    QPointer<pf::CommandBar> bar = pane_.commandBar();
    if (bar)
        bar->checkButton(popup.command, true);
    pf::Menu menu = res::menu(popup.menu).subMenu(0);
    QPointer<InkEditor> editor = pane_.Editor();
    if (editor)
        for (const Group& group : popup.groups)
            menu.checkRadioItem(group.first, group.last, itemFor(group, (*editor.*group.get)()));
    const Placement at = popupPlacement(popup.command);
    // An id found in none of the groups changes nothing.
    const int chosen = pf::Prompts::popupMenu(menu, at.point, at.flags, &pane_);
    // The pane may hold another editor by now, or none.
    if (editor && editor == pane_.Editor())
        for (const Group& group : popup.groups)
            for (const auto& [id, value] : group.items)
                if (id == chosen)
                    ((*editor).*group.set)(value);
    // Reached whether or not a setting was applied, so the button does not stay checked.
    if (bar)
        bar->checkButton(popup.command, false);
}

void EditorCommands::erase() {
    InkEditor* editor = pane_.Editor();
    if (!editor)
        return;
    // Lassoed strokes are a selection too, though the text range cannot show it.
    const InkEditor::TextSelection selection = editor->selection();
    // With only a caret, say start and end both 5, and no lassoed strokes, the selection grows to
    // the whole content and all of it is cleared; a range from 5 to 9 is cleared alone.
    if (selection.start == selection.end && !editor->hasInkSelection())
        editor->setSelection(0, -1);
    editor->clear();
}
