#pragma once

#include "platform/ink/StrokeLayer.hpp"

#include <QTextDocument>
#include <functional>

namespace pf::ink {

/// An ink change on the text document's undo stack, so typed and drawn edits share one
/// history in the order they were made.
class InkUndoItem : public QAbstractUndoItem {
public:
    /// `apply(change, forward)` redoes (forward) or undoes the change in the editor.
    using Apply = std::function<void(const StrokeChange&, bool forward)>;
    InkUndoItem(StrokeChange change, Apply apply)
        : change_(std::move(change)), apply_(std::move(apply)) {}

    void undo() override { apply_(change_, false); }
    void redo() override { apply_(change_, true); }

private:
    StrokeChange change_;
    Apply apply_;
};

} // namespace pf::ink
