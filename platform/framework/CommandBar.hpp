#pragma once

#include "platform/framework/Menu.hpp"

#include <QRect>
#include <QStringList>
#include <QToolBar>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMenu;
class QToolButton;

namespace pf {

class FrameWindow;
class ImageList;

/// A menu bar as data: drop-down buttons, each opening one pop-up of a menu.
struct MenuBarResource {
    struct Button {
        int textStringId = 0; ///< the button's text, a string resource
        int command = 0;      ///< the button's own command number
        int popupIndex = 0;   ///< the pop-up of `menu` that it opens
    };
    Menu menu;
    std::vector<Button> buttons;
    std::function<QString(int)> loadString;
};

/// A toolbar as data: buttons with their pictures, cut from one strip.
struct ToolBarResource {
    QString bitmap; ///< the picture strip
    int cellWidth = 16;
    std::vector<int> commands; ///< one per button, in the order of the strip
};

/// The strip at the top of the frame that carries both the menu bar and the toolbar. Its menus
/// and picture buttons show the frame's command actions: each command is one QAction, however
/// many places show it. Alt and a menu's first letter open that menu, F10 the first one.
class CommandBar : public QToolBar {
    Q_OBJECT
public:
    static constexpr unsigned StyleTooltips = 0x10;
    static constexpr unsigned StyleFlyby = 0x20;
    static constexpr unsigned StyleSizeFixed = 0x02;

    CommandBar();
    ~CommandBar() override;

    /// Creates the bar at the top of `frame`; `id` names it (object name "commandBar").
    bool create(FrameWindow* frame, unsigned style, int id);
    /// Adds the drop-down buttons of the menu bar, each opening a QMenu of the frame's actions
    /// for the items of its pop-up. False when the resource holds no button.
    bool insertMenuBar(const MenuBarResource& menuBar);
    /// Adds the toolbar's buttons, the frame's actions with their pictures. False when the
    /// pictures cannot be loaded or do not match the buttons.
    bool loadToolBar(const ToolBarResource& toolBar);
    /// Gives one tip per button from the left: the menu-bar buttons first, then the toolbar's.
    /// A tip "long\nshort" shows its long part as the tip and names the button by its short one.
    bool setToolTips(const QStringList& tips);
    void setBarStyle(unsigned style) { style_ |= style; }
    unsigned barStyle() const { return style_; }

    /// Shows a toolbar button pressed (checked) or not.
    bool checkButton(int command, bool checked);
    bool isButtonChecked(int command) const;
    /// The button's rectangle in screen coordinates; empty when there is no such button.
    QRect buttonScreenRect(int command) const;
    /// The button of a command or menu-bar button; nullptr when there is none.
    QToolButton* button(int command) const;
    /// The menu that the menu-bar button `command` opens; nullptr when there is none.
    QMenu* menu(int command) const;

    /// Asks the frame for every command's state and shows it.
    void refreshButtons();

protected:
    /// The views bind their commands as they start, after the bar was built: ask again now.
    void showEvent(QShowEvent* event) override;

private:
    void addMenuShortcut(const QKeySequence& keys, QToolButton* button, const QString& name);

    FrameWindow* frame_ = nullptr;
    unsigned style_ = 0;
    std::vector<QToolButton*> order_; ///< every button, from the left
    std::map<int, QToolButton*> byCommand_;
    std::unique_ptr<ImageList> pictures_;
};

} // namespace pf
