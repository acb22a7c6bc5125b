#include "platform/framework/CommandBar.hpp"

#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/ImageList.hpp"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace pf {
namespace {

// Fills `qmenu` from menu items; each command asks the frame for its state when shown.
void fillMenu(QMenu* qmenu, const std::vector<Menu::Item>& items, FrameWindow* frame) {
    for (const auto& item : items) {
        if (item.separator) {
            qmenu->addSeparator();
        } else if (!item.popup.empty()) {
            fillMenu(qmenu->addMenu(item.text), item.popup, frame);
        } else {
            QAction* action = qmenu->addAction(item.text);
            action->setObjectName(QStringLiteral("command%1").arg(item.id));
            action->setData(item.id);
            const int id = item.id;
            QPointer<FrameWindow> target(frame);
            QObject::connect(action, &QAction::triggered, frame, [target, id] {
                if (target)
                    target->routeCommand(id);
            });
        }
    }
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [qmenu, frame] {
        for (QAction* action : qmenu->actions()) {
            if (action->isSeparator() || action->menu())
                continue;
            const CommandState state = frame->commandState(action->data().toInt());
            action->setEnabled(state.enabled);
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
    setContextMenuPolicy(Qt::PreventContextMenu);
}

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
        if (popup.items().empty())
            return false;
        auto* button = new QToolButton(this);
        button->setText(menuBar.loadString ? menuBar.loadString(entry.textStringId) : QString());
        button->setObjectName(QStringLiteral("menu%1").arg(entry.command));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setPopupMode(QToolButton::InstantPopup);
        auto* qmenu = new QMenu(button);
        fillMenu(qmenu, popup.items(), frame_);
        button->setMenu(qmenu);
        addWidget(button);
        order_.push_back(button);
        byCommand_[entry.command] = button;
    }
    return true;
}

bool CommandBar::addAdornments(unsigned flags) {
    // The handheld's optional adornments (help, OK) have no place on a desktop window bar.
    return flags == 0;
}

QToolButton* CommandBar::addButton(int command) {
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("button%1").arg(command));
    button->setAutoRaise(true);
    button->setCheckable(false);
    connect(button, &QToolButton::clicked, this, [this, command] {
        if (frame_)
            frame_->routeCommand(command);
    });
    addWidget(button);
    order_.push_back(button);
    byCommand_[command] = button;
    return button;
}

bool CommandBar::loadToolBar(const ToolBarResource& toolBar) {
    if (!frame_)
        return false;
    pictures_ = std::make_unique<ImageList>(toolBar.bitmap, toolBar.cellWidth);
    if (!pictures_->isValid() || pictures_->count() < static_cast<int>(toolBar.commands.size()))
        return false;
    addSeparator();
    for (size_t i = 0; i < toolBar.commands.size(); ++i) {
        QToolButton* button = addButton(toolBar.commands[i]);
        button->setIcon(pictures_->icon(static_cast<int>(i)));
        toolCommands_.push_back(toolBar.commands[i]);
    }
    refreshButtons();
    return true;
}

bool CommandBar::setToolTips(const QStringList& tips) {
    if (tips.isEmpty())
        return false;
    for (qsizetype i = 0; i < tips.size() && i < static_cast<qsizetype>(order_.size()); ++i) {
        const QStringList parts = tips.at(i).split(QLatin1Char('\n'));
        QToolButton* button = order_[static_cast<size_t>(i)];
        button->setToolTip(parts.first());
        const QString name = parts.size() > 1 ? parts.at(1) : parts.first();
        button->setAccessibleName(button->text().isEmpty() ? name : button->text());
        if (button->toolButtonStyle() == Qt::ToolButtonIconOnly)
            button->setText(name);
        button->setStatusTip(parts.first());
    }
    return true;
}

bool CommandBar::checkButton(int command, bool checked) {
    QToolButton* target = button(command);
    if (!target)
        return false;
    target->setCheckable(true);
    target->setChecked(checked);
    if (!checked)
        target->setCheckable(false);
    return true;
}

bool CommandBar::isButtonChecked(int command) const {
    QToolButton* target = button(command);
    return target && target->isChecked();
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

void CommandBar::showEvent(QShowEvent* event) {
    QToolBar::showEvent(event);
    refreshButtons();
}

void CommandBar::refreshButtons() {
    if (!frame_)
        return;
    for (int command : toolCommands_) {
        if (QToolButton* target = button(command))
            target->setEnabled(frame_->commandState(command).enabled);
    }
}

} // namespace pf
