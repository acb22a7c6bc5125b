#include "platform/prompts/Prompts.hpp"

#include "platform/prompts/InteractivePrompts.hpp"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace pf {
namespace {

InteractivePrompts& interactive() {
    static InteractivePrompts prompts;
    return prompts;
}

PromptHandler* installed = nullptr;
int showing = 0;

// Counts a prompt as showing for as long as it waits for its answer. When it is answered,
// the window that was active before it is active again: without a window manager nothing
// else gives it back the focus, and the next click would only activate it.
class Showing {
public:
    Showing() : active_(QGuiApplication::focusWindow()) { ++showing; }
    ~Showing() {
        --showing;
        if (active_ && active_->isVisible() && QGuiApplication::focusWindow() != active_)
            active_->requestActivate();
    }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;

private:
    QPointer<QWindow> active_;
};
// A modal prompt raised while a mouse button is held down (by the very press that asked) takes
// the button's release away from the window that got the press: the window, blocked by the
// prompt, drops it and goes on treating its widget as the one the button went down on, so the
// next click anywhere in it is lost. The press is ended first, as though the button came up
// where the pointer is.
void endPressInProgress(QWidget* owner) {
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    if (held == Qt::NoButton)
        return;
    QWindow* window = owner && owner->window() ? owner->window()->windowHandle() : nullptr;
    if (!window)
        window = QGuiApplication::focusWindow();
    if (!window)
        return;
    const QPointF global = QCursor::pos();
    const QPointF local = window->mapFromGlobal(global.toPoint());
    Qt::MouseButtons still = held;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (!(held & button))
            continue;
        still &= ~button;
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, button, still,
                            QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(window, &release);
    }
}

QString& captionText() {
    static QString caption;
    return caption;
}

} // namespace

PromptHandler& Prompts::handler() {
    return installed ? *installed : interactive();
}

void Prompts::setHandler(PromptHandler* handler) {
    installed = handler;
}

int Prompts::messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                        QWidget* owner) {
    endPressInProgress(owner);
    Showing guard;
    return handler().messageBox({text, captionText(), buttons, icon, owner});
}

int Prompts::popupMenu(const Menu& menu, QPoint screenPos, unsigned flags, QWidget* owner) {
    Showing guard;
    return handler().popupMenu({menu, screenPos, flags, owner});
}

std::optional<QString> Prompts::openFile(const QString& filter, QWidget* owner) {
    endPressInProgress(owner);
    Showing guard;
    return handler().openFile({filter, QString(), QString(), owner});
}

std::optional<QString> Prompts::saveFile(const QString& caption, const QString& filter,
                                         const QString& initialName, QWidget* owner) {
    Showing guard;
    return handler().saveFile({caption, filter, initialName, owner});
}

int Prompts::runModal(QDialog& dialog) {
    endPressInProgress(dialog.parentWidget());
    Showing guard;
    return handler().runModal(dialog);
}

bool Prompts::isShowing() {
    return showing > 0;
}

void Prompts::setCaption(const QString& caption) {
    captionText() = caption;
}

const QString& Prompts::caption() {
    return captionText();
}

} // namespace pf
