/*
 * Stacks views in a vertical splitter with a fixed number of rows. createStatic() comes first and
 * sizes panes_ and initialHeights_, both indexed by row; createView() then fills the rows in any
 * order. applyInitialSizes() spreads the height after each new view, after setRowHeight() and on
 * showing. Sizes set while hidden do not count as final: sized_ turns true only when the splitter
 * was visible.
 */
#include "platform/framework/StaticSplitter.hpp"

#include "platform/framework/Document.hpp"
#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/View.hpp"

#include <QMainWindow>

namespace pf {

StaticSplitter::StaticSplitter() : QSplitter(Qt::Vertical) {
    setChildrenCollapsible(false);
    setObjectName(QStringLiteral("splitter"));
}

bool StaticSplitter::createStatic(QWidget* frame, int rows, int columns) {
    // Filled panes_ mean that the grid exists already, so a second call is refused.
    if (rows < 1 || columns != 1 || !panes_.empty())
        return false;
    panes_.assign(static_cast<size_t>(rows), nullptr);
    initialHeights_.assign(static_cast<size_t>(rows), 0);
    if (auto* window = qobject_cast<QMainWindow*>(frame))
        window->setCentralWidget(this);
    else
        setParent(frame);
    return true;
}

bool StaticSplitter::createView(int row, int column, const ViewFactory& factory, QSize initialSize,
                                CreateContext& context) {
    if (column != 0 || row < 0 || row >= static_cast<int>(panes_.size()) || panes_[row] || !factory)
        return false;
    View* view = factory();
    if (!view)
        return false;
    view->attachTo(context.document);
    panes_[row] = view;
    initialHeights_[row] = initialSize.height();
    // Insert in row order whatever the order of creation.
    int index = 0;
    // The position is the number of views already present above. With rows 0 and 2 made, row 1
    // gets index 1 and pushes row 2 down.
    for (int r = 0; r < row; ++r)
        if (panes_[r])
            ++index;
    insertWidget(index, view);
    // The first rows keep their height when the window grows; the last row takes the rest.
    setStretchFactor(index, row + 1 == static_cast<int>(panes_.size()) ? 1 : 0);
    sized_ = false;
    applyInitialSizes();
    return true;
}

void StaticSplitter::setRowHeight(int row, int height) {
    if (row < 0 || row >= static_cast<int>(panes_.size()))
        return;
    // A height of 0 or less puts the row among those that share the rest. The new layout covers
    // all rows, so heights dragged by hand return to the given ones.
    initialHeights_[row] = height;
    applyInitialSizes();
}

View* StaticSplitter::pane(int row, int column) const {
    if (column != 0 || row < 0 || row >= static_cast<int>(panes_.size()))
        return nullptr;
    return panes_[row];
}

void StaticSplitter::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    if (!sized_)
        applyInitialSizes();
}

void StaticSplitter::applyInitialSizes() {
    // Rows with a given height get it; the others share what is left.
    QList<int> sizes;
    int fixed = 0;
    int flexible = 0;
    for (size_t r = 0; r < panes_.size(); ++r) {
        if (!panes_[r])
            continue;
        if (initialHeights_[r] > 0)
            fixed += initialHeights_[r];
        else
            ++flexible;
    }
    // Handles lie between the views, one fewer than there are views. At height 600, with one row
    // fixed at 200 and a handle of 5, the other row gets 395. Fixed rows taller than the splitter
    // leave 0, not a negative rest.
    const int rest = std::max(0, height() - fixed - handleWidth() * (count() - 1));
    for (size_t r = 0; r < panes_.size(); ++r) {
        if (!panes_[r])
            continue;
        sizes << (initialHeights_[r] > 0 ? initialHeights_[r] : (flexible ? rest / flexible : 0));
    }
    // Rows without a view were skipped, so the list matches the splitter's widgets one to one, in
    // the row order createView() keeps.
    setSizes(sizes);
    sized_ = isVisible();
}

} // namespace pf
