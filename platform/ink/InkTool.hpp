#pragma once

#include "platform/ink/StrokeLayer.hpp"

#include <QPointF>
#include <QRectF>
#include <set>

class QPainter;

namespace pf::ink {

/// What the ink tools may ask of the editor that hosts them.
class InkHost {
public:
    virtual ~InkHost() = default;
    virtual const StrokeLayer& strokes() const = 0;
    /// The view the pen is writing in (writing or drawing).
    virtual int currentView() const = 0;
    /// Repaints the part of the viewport that shows `pageRect`.
    virtual void updatePage(const QRectF& pageRect) = 0;
    /// Adds a finished stroke as one undoable edit.
    virtual void addStroke(Stroke stroke) = 0;
    /// Removes strokes now; they become one undoable edit at `endErase`.
    virtual void eraseStrokes(const std::vector<StrokeId>& ids) = 0;
    virtual void endErase() = 0;
    virtual const std::set<StrokeId>& inkSelection() const = 0;
    virtual void selectInk(const std::vector<StrokeId>& ids) = 0;
    /// While the selection is dragged it is drawn by the tool, not from the cache.
    virtual void setSelectionFloating(bool floating) = 0;
    /// Moves the selected strokes as one undoable edit.
    virtual void moveInkSelection(QPointF offset) = 0;
    /// Inserts (delta > 0) or removes (delta < 0) vertical space at page height `y`.
    virtual void changeSpace(qreal y, qreal delta) = 0;
};

/// One way of handling the pen on the page; points are in page units.
class InkTool {
public:
    virtual ~InkTool() = default;
    virtual void press(QPointF point, qreal pressure) = 0;
    virtual void move(QPointF point, qreal pressure) = 0;
    virtual void release() = 0;
    /// Ends a gesture in progress early (the mode or view changed): a stroke being written
    /// is kept, a drag or lasso is dropped.
    virtual void cancel() = 0;
    /// Paints the tool's feedback within `clip` (page units).
    virtual void paint(QPainter& painter, const QRectF& clip) const = 0;
};

} // namespace pf::ink
