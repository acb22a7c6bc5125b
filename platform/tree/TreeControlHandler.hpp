#pragma once

#include "platform/tree/TreeItem.hpp"

#include <QPoint>
#include <QString>
#include <Qt>
#include <optional>

namespace pf {

/// The gesture number of a tap-and-hold (a context-menu request).
inline constexpr int GN_CONTEXTMENU = 1000;

/// What an expanding/expanded notification is about.
enum class TreeExpandAction : int { Collapse = 1, Expand = 2 };

/// Receives a TreeControl's notifications. Every result is 0 unless a method says otherwise,
/// which is also what the defaults return. A handler may call back into the control (insert,
/// delete, select, show a modal prompt) from any of these.
class TreeControlHandler {
public:
    virtual ~TreeControlHandler() = default;

    /// Before the selection moves from `oldItem` to `newItem` (either may be null).
    /// Nonzero keeps the old selection.
    virtual int selectionChanging(TreeItem /*oldItem*/, TreeItem /*newItem*/) { return 0; }
    /// After the selection moved from `oldItem` to `newItem`.
    virtual int selectionChanged(TreeItem /*oldItem*/, TreeItem /*newItem*/) { return 0; }
    /// Before `item` really opens or closes. Nonzero stops it.
    virtual int itemExpanding(TreeExpandAction /*action*/, TreeItem /*item*/) { return 0; }
    /// After `item` opened or closed.
    virtual int itemExpanded(TreeExpandAction /*action*/, TreeItem /*item*/) { return 0; }
    /// A label edit on `item` ended with `newText`, or nullopt when it was cancelled.
    /// Nonzero makes `newText` the label; 0 keeps the old one.
    virtual int labelEditEnded(TreeItem /*item*/, const std::optional<QString>& /*newText*/) {
        return 0;
    }
    /// A gesture (GN_CONTEXTMENU) at `screenPos`, in screen coordinates.
    virtual int gesture(int /*gestureId*/, QPoint /*screenPos*/) { return 0; }
    /// The pen (or the left mouse button) went down at `controlPos`, before the control
    /// handles the press itself.
    virtual void penDown(QPoint /*controlPos*/) {}
    /// A key the control has no use of its own for (Delete, Enter) went down. Nonzero when
    /// the handler used it.
    virtual int keyDown(int /*key*/, Qt::KeyboardModifiers /*modifiers*/) { return 0; }
};

} // namespace pf
