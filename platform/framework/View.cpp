/*
 * Keeps a view and its document registered with each other, and passes painting on to onDraw().
 */
#include "platform/framework/View.hpp"

#include "platform/framework/Document.hpp"

#include <QPainter>

namespace pf {

View::View(QWidget* parent) : QWidget(parent) {}

View::~View() {
    if (document_)
        document_->detachView(this);
}

void View::attachTo(Document* document) {
    // Leaving the old document first keeps the view out of two lists; a null document only
    // detaches.
    if (document_)
        document_->detachView(this);
    document_ = document;
    if (document_)
        document_->attachView(this);
}

void View::onInitialUpdate() {
    onUpdate(nullptr, 0);
}

void View::onUpdate(View*, int) {
    update();
}

void View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    onDraw(painter);
}

} // namespace pf
