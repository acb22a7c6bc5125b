/*
 * Fills a view with a tree control, an optional header above it and an optional cover in its
 * place. Geometry is set in layOut() alone, which runs after a resize, a change of header or
 * cover, and header events seen by the event filter. The view is also the control's handler, from
 * construction until its destructor withdraws it.
 */
#include "platform/framework/TreeControlView.hpp"

#include <QEvent>
#include <QResizeEvent>
#include <algorithm>

namespace pf {

namespace {
// The low 16 bits belong to the tree and the window bits lie above them: 0x50800005 passes on
// 0x0005.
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

void TreeControlView::setHeader(QWidget* header) {
    // A replaced header must no longer trigger a layout here.
    if (header_)
        header_->removeEventFilter(this);
    header_ = header;
    if (header_)
        header_->installEventFilter(this);
    layOut();
}

void TreeControlView::setCover(QWidget* cover) {
    // Passing the current cover again does not hide it in between.
    if (cover_ && cover_ != cover)
        cover_->hide();
    cover_ = cover;
    control_->setVisible(!cover_);
    if (cover_)
        cover_->show();
    layOut();
}

void TreeControlView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    layOut();
    onSize(event->size());
}

bool TreeControlView::eventFilter(QObject* watched, QEvent* event) {
    // The header's height follows what it shows.
    if (watched == header_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                               event->type() == QEvent::LayoutRequest))
        layOut();
    return View::eventFilter(watched, event);
}

void TreeControlView::layOut() {
    QRect area = rect();
    // isVisibleTo() also holds while the view itself is still hidden, so the header gets its room
    // before the first showing.
    if (header_ && header_->isVisibleTo(this)) {
        // In a view 200 high, a header asking for 30 leaves 170 below. One asking for more than
        // the view has gets the full height, and the control none.
        const int height = std::min(header_->sizeHint().height(), area.height());
        header_->setGeometry(area.x(), area.y(), area.width(), height);
        area.setTop(area.top() + height);
    }
    control_->setGeometry(area);
    if (cover_)
        cover_->setGeometry(area);
}

} // namespace pf
