#include "platform/framework/FrameWindow.hpp"

#include "platform/framework/Application.hpp"
#include "platform/framework/Document.hpp"
#include "platform/framework/View.hpp"

#include <QCloseEvent>
#include <QPointer>
#include <QShortcut>

namespace pf {

FrameWindow::FrameWindow() {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

FrameWindow::~FrameWindow() {
    if (document_ && document_->frame_ == this)
        document_->frame_ = nullptr;
}

bool FrameWindow::create(Document* document, const WindowCreateParams& params, const QIcon& icon) {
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
        auto* shortcut = new QShortcut(accelerator.keys, this);
        shortcut->setObjectName(QStringLiteral("accelerator%1").arg(accelerator.command));
        shortcut->setContext(Qt::WindowShortcut);
        const int command = accelerator.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { routeCommand(command); });
    }
}

void FrameWindow::setActiveView(View* view) {
    activeView_ = view;
}

bool FrameWindow::routeCommand(int id) {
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
    return CommandState{false, false};
}

void FrameWindow::destroyWindow() {
    if (destroying_)
        return;
    destroying_ = true;
    hide();
    if (document_) {
        const std::vector<View*> views = document_->views();
        for (View* view : views)
            view->onDestroy();
    }
    activeView_ = nullptr;
    deleteLater();
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (destroying_)
        return;
    if (Application* app = Application::instance())
        app->requestClose();
}

} // namespace pf
