#pragma once

#include "platform/tree/TreeControl.hpp"

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace testing_support {

class RunningApp;

/// What a person does to the real main window: taps, right clicks, buttons, menus, strokes.
namespace person {

/// The child of `parent` (the top level when null) whose label is `text`; null when none.
pf::TreeItem itemNamed(const pf::TreeControl& tree, const QString& text, pf::TreeItem parent = {});
/// A tap (left click) on the item's row.
void tap(pf::TreeControl& tree, pf::TreeItem item);
/// A right click on the item's row, sent through the window as the system delivers it (that is
/// what makes the toolkit ask for a context menu too). Returns the point in the window.
QPoint rightClick(RunningApp& app, pf::TreeControl& tree, pf::TreeItem item);
/// A click on the command bar's picture button that shows the action of `command`.
void clickButton(RunningApp& app, int command);
/// Tools > Close from the menu, then lets the window go.
void toolsClose(RunningApp& app);
/// A pen stroke from `from` to `to` with the mouse, in eight moves.
void drawLine(QWidget* page, QPoint from, QPoint to);
/// A lasso drawn with the mouse as a rectangle around `area`.
void lasso(QWidget* page, QRect area);
/// A click at the top of the open note, then `text` typed there.
void typeInNote(RunningApp& app, const QString& text);
/// Auto-save turned on, as the Options dialog stores it: a note the pane saves back is
/// written without a question.
void turnOnAutoSave();

} // namespace person
} // namespace testing_support
