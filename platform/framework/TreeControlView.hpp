#pragma once

#include "platform/framework/View.hpp"
#include "platform/tree/TreeControl.hpp"
#include "platform/tree/TreeControlHandler.hpp"

namespace pf {

/// A view whose whole area is a tree control, and which handles the control's
/// notifications itself.
class TreeControlView : public View, protected TreeControlHandler {
    Q_OBJECT
public:
    /// Window style bits of a view.
    static constexpr unsigned WS_CHILD = 0x40000000;
    static constexpr unsigned WS_VISIBLE = 0x10000000;
    static constexpr unsigned WS_BORDER = 0x00800000;
    /// The style a view is created with: child, visible, bordered.
    static constexpr unsigned DefaultViewStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;

    /// A view with `style`: window bits and the control's TreeStyle bits.
    explicit TreeControlView(unsigned style = DefaultViewStyle);
    ~TreeControlView() override;

    TreeControl& treeControl() const { return *control_; }
    unsigned style() const { return style_; }

    /// Tells the control it lost the focus: a label edit in progress ends, keeping its text.
    void killFocus();

    /// Puts `header` (a child of the view, not owned; nullptr for none) above the control,
    /// at the height it asks for, while it is shown.
    void setHeader(QWidget* header);
    /// Shows `cover` (a child of the view, not owned) in the control's place, the control
    /// hidden but kept as it is; nullptr shows the control again.
    void setCover(QWidget* cover);
    QWidget* cover() const { return cover_; }

protected:
    /// After the control has taken the view's new size.
    virtual void onSize(QSize) {}
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();

    TreeControl* control_;
    QWidget* header_ = nullptr;
    QWidget* cover_ = nullptr;
    unsigned style_;
};

} // namespace pf
