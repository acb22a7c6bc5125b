#include "platform/framework/TreeControlView.hpp"

#include <QResizeEvent>

namespace pf {

namespace {
constexpr unsigned TreeStyleMask = 0xFFFF;
} // namespace

TreeControlView::TreeControlView(unsigned style) : control_(new TreeControl(this)), style_(style) {
    control_->setTreeStyle(style & TreeStyleMask);
    control_->setHandler(this);
    setFocusProxy(control_);
}

TreeControlView::~TreeControlView() {
    // The control outlives this object by a little; nothing may reach the handler meanwhile.
    control_->setHandler(nullptr);
}

void TreeControlView::killFocus() {
    control_->endLabelEdit(true);
}

void TreeControlView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    control_->setGeometry(rect());
    onSize(event->size());
}

} // namespace pf
