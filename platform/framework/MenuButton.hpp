#pragma once

#include <QToolButton>

namespace pf {

/// A button of the command bar that opens its menu: on a click, on Space and, as a desktop
/// user expects of a focused menu button, on Return or Enter.
class MenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace pf
