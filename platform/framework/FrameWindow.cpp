/*
 * Routes numbered commands along a chain of targets (active view, document, frame, application)
 * and keeps one QAction per command as the shared trigger for menus, buttons and shortcuts.
 * Triggering an action enters routeCommand, while its enabled state comes from commandState, which
 * asks the same chain in the same order. The frame and its document point at each other, and
 * destroyWindow takes the views down before the frame itself is deleted.
 */
#include "platform/framework/FrameWindow.hpp"

#include "platform/framework/Application.hpp"
#include "platform/framework/Document.hpp"
#include "platform/framework/View.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QPointer>

namespace pf {

FrameWindow::FrameWindow() {
    // Closing must not delete the frame; destroyWindow does that through deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

FrameWindow::~FrameWindow() {
    // Whichever of frame and document dies first clears the other's pointer, so neither follows a
    // dangling one.
    if (document_ && document_->frame_ == this)
        document_->frame_ = nullptr;
}

bool FrameWindow::create(Document* document, const WindowCreateParams& params, const QIcon& icon) {
    // Both links are set before the overridable steps run, so those steps can already reach the
    // document; a failed step leaves them set.
    document_ = document;
    document_->frame_ = this;
    WindowCreateParams adjusted = params;
    if (!preCreateWindow(adjusted))
        return false;
    title_ = adjusted.title;
    setWindowTitle(title_);
    if (!icon.isNull())
        setWindowIcon(icon);
    if (onCreate() == -1)
        return false;
    CreateContext context{document};
    return onCreateClient(context);
}

void FrameWindow::installAccelerators(const std::vector<Accelerator>& accelerators) {
    for (const auto& accelerator : accelerators) {
        QAction* action = commandAction(accelerator.command);
        QList<QKeySequence> keys = action->shortcuts();
        // Appended to the keys already there, so two entries for one command both work.
        keys << accelerator.keys;
        action->setShortcuts(keys);
    }
    refreshCommandActions();
}

void FrameWindow::setCommandNames(std::function<QString(int)> names) {
    commandNames_ = std::move(names);
}

QString FrameWindow::commandName(int command) const {
    QString name = commandNames_ ? commandNames_(command) : QString();
    // Without a name, command 57 becomes "command57".
    return name.isEmpty() ? QStringLiteral("command%1").arg(command) : name;
}

QAction* FrameWindow::commandAction(int command) {
    if (QAction* existing = findCommandAction(command))
        return existing;
    auto* action = new QAction(this);
    action->setObjectName(commandName(command));
    action->setData(command);
    // On the frame, so its shortcut works wherever the focus is in the window.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, command] { routeCommand(command); });
    actions_[command] = action;
    return action;
}

QAction* FrameWindow::findCommandAction(int command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

void FrameWindow::refreshCommandActions() {
    for (const auto& [command, action] : actions_)
        action->setEnabled(commandState(command).enabled);
}

bool FrameWindow::event(QEvent* event) {
    // A key the focused widget did not claim comes up to the window before the shortcuts.
    if (event->type() == QEvent::ShortcutOverride && !destroying_)
        refreshCommandActions();
    return QMainWindow::event(event);
}

void FrameWindow::setActiveView(View* view) {
    activeView_ = view;
}

bool FrameWindow::routeCommand(int id) {
    // A handler may delete the frame; the guard then keeps the signal from being emitted on a dead
    // object.
    QPointer<FrameWindow> self(this);
    bool handled = false;
    if (activeView_ && activeView_->onCommand(id))
        handled = true;
    else if (document_ && document_->onCommand(id))
        handled = true;
    else if (onCommand(id))
        handled = true;
    else if (Application* app = Application::instance(); app && app->onCommand(id))
        handled = true;
    if (self)
        emit commandRouted(id);
    return handled;
}

CommandState FrameWindow::commandState(int id) {
    CommandState state;
    if (activeView_ && activeView_->onUpdateCommand(id, state))
        return state;
    if (document_ && document_->onUpdateCommand(id, state))
        return state;
    if (onUpdateCommand(id, state))
        return state;
    if (Application* app = Application::instance(); app && app->onUpdateCommand(id, state))
        return state;
    // A fresh value, so nothing a declining target wrote into `state` reaches the caller.
    return CommandState{false, false};
}

void FrameWindow::destroyWindow() {
    if (destroying_)
        return;
    destroying_ = true;
    hide();
    if (document_) {
        // A copy, because the document's own list changes if a view detaches while it is being
        // told.
        const std::vector<View*> views = document_->views();
        for (View* view : views)
            view->onDestroy();
    }
    activeView_ = nullptr;
    // Deferred to the event loop, so a command handler of this frame that led here can still
    // return through it.
    deleteLater();
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    // Qt's own close is always refused; the application decides what follows.
    event->ignore();
    if (destroying_)
        return;
    if (Application* app = Application::instance())
        app->requestClose();
}

} // namespace pf
