/*
 * Builds one strip of drop-down menu buttons and picture buttons over command actions obtained
 * from the frame. The strip needs its frame before menus or pictures can be added, and the order
 * in which buttons are added is the order in which tips are later handed out. Buttons are also
 * kept by command number for lookups. State comes from the frame: a routed command, a change of
 * view or the strip being shown asks it to refresh its actions, while a menu asks for its own
 * entries just before it opens.
 */
#include "platform/framework/CommandBar.hpp"

#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/ImageList.hpp"
#include "platform/framework/MenuButton.hpp"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace pf {
namespace {

// Fills `qmenu` with the frame's actions for the items; their states are asked for when the
// menu opens.
void fillMenu(QMenu* qmenu, const std::vector<Menu::Item>& items, FrameWindow* frame) {
    for (const auto& item : items) {
        if (item.separator) {
            qmenu->addSeparator();
        } else if (!item.popup.empty()) {
            // A nested pop-up goes through this same function, so each submenu gets its own state
            // update when it opens.
            fillMenu(qmenu->addMenu(item.text), item.popup, frame);
        } else {
            QAction* action = frame->commandAction(item.id);
            action->setText(item.text);
            qmenu->addAction(action);
        }
    }
    // The menu is the context object of the connection, so the connection ends with the menu.
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [qmenu, frame] {
        for (QAction* action : qmenu->actions()) {
            // Separators and submenu entries carry no command number to ask the frame about.
            if (action->isSeparator() || action->menu())
                continue;
            const CommandState state = frame->commandState(action->data().toInt());
            action->setEnabled(state.enabled);
            // Checkable comes first because only a checkable action can show a check, and an
            // unchecked entry goes back to being a plain one.
            action->setCheckable(state.checked);
            action->setChecked(state.checked);
        }
    });
}

} // namespace

CommandBar::CommandBar() {
    setObjectName(QStringLiteral("commandBar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    // Prevents the right click from passing on to the main window, whose standard menu could hide
    // the strip.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

// Defined here, where ImageList is a complete type, because the unique_ptr member needs that to
// delete it.
CommandBar::~CommandBar() = default;

bool CommandBar::create(FrameWindow* frame, unsigned style, int id) {
    if (!frame)
        return false;
    frame_ = frame;
    style_ = style;
    setProperty("barId", id);
    frame->addToolBar(Qt::TopToolBarArea, this);
    connect(frame, &FrameWindow::commandRouted, this, [this] { refreshButtons(); });
    connect(frame, &FrameWindow::activeViewChanged, this, [this] { refreshButtons(); });
    return true;
}

bool CommandBar::insertMenuBar(const MenuBarResource& menuBar) {
    if (!frame_ || menuBar.buttons.empty())
        return false;
    for (const auto& entry : menuBar.buttons) {
        Menu popup = menuBar.menu.subMenu(entry.popupIndex);
        // An empty pop-up ends the building here; buttons added for earlier entries stay on the
        // strip.
        if (popup.items().empty())
            return false;
        auto* button = new MenuButton(this);
        button->setText(menuBar.loadString ? menuBar.loadString(entry.textStringId) : QString());
        const QString name = frame_->commandName(entry.command);
        button->setObjectName(name + QStringLiteral("Button"));
        auto* qmenu = new QMenu(button);
        qmenu->setObjectName(name);
        fillMenu(qmenu, popup.items(), frame_);
        button->setMenu(qmenu);
        addWidget(button);
        // The ampersand put before the text makes its first letter the mnemonic: "File" becomes
        // "&File" and gives Alt+F. An empty text gives an empty sequence, which addMenuShortcut
        // ignores.
        addMenuShortcut(QKeySequence::mnemonic(QLatin1Char('&') + button->text()), button,
                        name + QStringLiteral("Shortcut"));
        // Must be tested before the button joins the list: the list is empty only for the first
        // button, so F10 is bound once.
        if (order_.empty())
            addMenuShortcut(QKeySequence(Qt::Key_F10), button, QStringLiteral("menuBarShortcut"));
        order_.push_back(button);
        byCommand_[entry.command] = button;
    }
    return true;
}

void CommandBar::addMenuShortcut(const QKeySequence& keys, QToolButton* button,
                                 const QString& name) {
    if (keys.isEmpty())
        return;
    // The shortcut belongs to the frame rather than to the button, so the keys work wherever the
    // focus is in that window.
    auto* shortcut = new QShortcut(keys, frame_);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button, &QToolButton::showMenu);
}

bool CommandBar::loadToolBar(const ToolBarResource& toolBar) {
    if (!frame_)
        return false;
    pictures_ = std::make_unique<ImageList>(toolBar.bitmap, toolBar.cellWidth);
    // Checked before anything is added, so a strip with too few pictures leaves the bar as it was;
    // surplus pictures are accepted.
    if (!pictures_->isValid() || pictures_->count() < static_cast<int>(toolBar.commands.size()))
        return false;
    addSeparator();
    for (size_t i = 0; i < toolBar.commands.size(); ++i) {
        const int command = toolBar.commands[i];
        QAction* action = frame_->commandAction(command);
        action->setIcon(pictures_->icon(static_cast<int>(i)));
        addAction(action);
        // QToolBar creates the button for an added action itself, so it has to be fetched back to
        // be named and recorded.
        auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
        if (!button)
            return false;
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        // Tab can reach the button, but a mouse click leaves the focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        order_.push_back(button);
        // A command number that already has a button now finds this one instead.
        byCommand_[command] = button;
    }
    refreshButtons();
    return true;
}

bool CommandBar::setToolTips(const QStringList& tips) {
    if (tips.isEmpty())
        return false;
    // Tips and buttons are paired by position until either runs out, so this has to run after the
    // buttons are added.
    for (qsizetype i = 0; i < tips.size() && i < static_cast<qsizetype>(order_.size()); ++i) {
        const QStringList parts = tips.at(i).split(QLatin1Char('\n'));
        QToolButton* button = order_[static_cast<size_t>(i)];
        // "Save the note\nSave" gives the tip "Save the note" and the name "Save"; without a line
        // break the whole text serves as both.
        const QString name = parts.size() > 1 ? parts.at(1) : parts.first();
        button->setAccessibleName(button->text().isEmpty() ? name : button->text());
        // A picture button shows its action, which carries the tip and the name.
        if (QAction* action = button->defaultAction()) {
            action->setToolTip(parts.first());
            action->setStatusTip(parts.first());
            action->setText(name);
            continue;
        }
        button->setToolTip(parts.first());
        button->setStatusTip(parts.first());
    }
    return true;
}

bool CommandBar::checkButton(int command, bool checked) {
    QToolButton* target = button(command);
    if (!target)
        return false;
    QAction* action = target->defaultAction();
    // Menu-bar buttons have a menu but no default action, so they cannot be checked.
    if (!action)
        return false;
    action->setCheckable(true);
    action->setChecked(checked);
    // Taken back only after the check is cleared, so a click on an unchecked button does not
    // toggle it by itself.
    if (!checked)
        action->setCheckable(false);
    return true;
}

bool CommandBar::isButtonChecked(int command) const {
    QToolButton* target = button(command);
    return target && target->defaultAction() && target->defaultAction()->isChecked();
}

QRect CommandBar::buttonScreenRect(int command) const {
    QToolButton* target = button(command);
    if (!target)
        return {};
    return QRect(target->mapToGlobal(QPoint(0, 0)), target->size());
}

QToolButton* CommandBar::button(int command) const {
    auto it = byCommand_.find(command);
    return it == byCommand_.end() ? nullptr : it->second;
}

QMenu* CommandBar::menu(int command) const {
    QToolButton* target = button(command);
    return target ? target->menu() : nullptr;
}

void CommandBar::showEvent(QShowEvent* event) {
    QToolBar::showEvent(event);
    refreshButtons();
}

void CommandBar::refreshButtons() {
    // A show event can arrive before create has set the frame.
    if (frame_)
        frame_->refreshCommandActions();
}

} // namespace pf
