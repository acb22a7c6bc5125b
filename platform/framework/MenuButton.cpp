/*
 * A tool button, reachable by Tab, that shows its menu on a plain Return or Enter as well.
 */
#include "platform/framework/MenuButton.hpp"

#include <QKeyEvent>

namespace pf {

MenuButton::MenuButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
}

void MenuButton::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries KeypadModifier, so that one is disregarded; with Shift or Ctrl
    // the key goes to the base class.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        showMenu();
        return;
    }
    QToolButton::keyPressEvent(event);
}

} // namespace pf
