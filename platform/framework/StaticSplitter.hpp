#pragma once

#include <QSplitter>
#include <functional>
#include <vector>

namespace pf {

struct CreateContext;
class View;

/// A splitter with a fixed grid of panes (one column of rows here), each holding a view.
class StaticSplitter : public QSplitter {
    Q_OBJECT
public:
    using ViewFactory = std::function<View*()>;

    StaticSplitter();

    /// Becomes the central widget of `frame` with `rows` rows and `columns` columns (only one
    /// column is supported). False for any other shape.
    bool createStatic(QWidget* frame, int rows, int columns);
    /// Creates the view in a pane from `factory`, attached to the context's document, with
    /// `initialSize` (its height for a row). False when the pane does not exist or the view
    /// cannot be made.
    bool createView(int row, int column, const ViewFactory& factory, QSize initialSize,
                    CreateContext& context);
    /// Gives a row `height`; the last row takes what the others leave.
    void setRowHeight(int row, int height);
    /// The view in a pane, or nullptr.
    View* pane(int row, int column) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyInitialSizes();

    std::vector<View*> panes_;
    std::vector<int> initialHeights_;
    bool sized_ = false;
};

} // namespace pf
