#pragma once

#include "platform/framework/CommandBar.hpp"
#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/Menu.hpp"

#include <QKeySequence>
#include <vector>

namespace res {

/// A fresh copy of menu `id` (128, 135, 141, 146, 147 or 148); empty for any other number.
pf::Menu menu(int id);

/// Menu bar 128: the "Edit" and "Tools" drop-down buttons.
pf::MenuBarResource menuBar();

/// Toolbar 128: six buttons with the pictures of bitmap 128.
pf::ToolBarResource toolBar();

/// Accelerators 128.
std::vector<pf::Accelerator> accelerators();

/// The object name of the action of `command` ("actionNewNote"), or of the menu that the
/// menu-bar button `command` opens ("editMenu"); empty for a number that names neither.
QString actionName(int command);

} // namespace res
