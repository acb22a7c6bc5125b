#pragma once

#include "platform/framework/CommandTarget.hpp"

#include <QPoint>
#include <functional>

class CNotesPreview;

/// The note pane's editing commands: the Style, Pen Mode and Zoom popups, Erase, and the Edit
/// menu's Undo, Redo, Cut, Copy, Paste and Select All, each acting on the pane's editor.
class EditorCommands {
public:
    using Bind = std::function<void(int id, pf::CommandTarget::Handler handler,
                                    pf::CommandTarget::Updater updater)>;

    /// Where a toolbar popup opens: a screen point and the placement flags.
    struct Placement {
        QPoint point;
        unsigned flags = 0;
    };

    explicit EditorCommands(CNotesPreview& pane);

    /// Binds every command through `bind` (the pane's own bindCommand).
    void bindTo(const Bind& bind);

    /// Where the popup of toolbar `command` opens: at its button, centred on it, on the side
    /// of the button toward the window; at the top of the pane when there is no such button.
    Placement popupPlacement(int command) const;

private:
    struct Popup;
    void runPopup(const Popup& popup);
    void erase();

    CNotesPreview& pane_;
};
