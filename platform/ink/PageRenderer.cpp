#include "platform/ink/PageRenderer.hpp"

#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QCoreApplication>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace pf::ink {
namespace {

// The editor is never shown; its height only has to hold one screen of text to lay out.
constexpr int LayoutHeight = 640;

} // namespace

PageRenderer::PageRenderer(const NoteContent& note, qreal pageWidth) {
    if (!isInkEditorRegistered())
        InitRichInkDLL();
    editor_.reset(InkEditor::create(nullptr));
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setContent(note);
    // At 100 % a page unit is a pixel, so the viewport is as wide as the page; the painter
    // given to paint() applies the zoom.
    editor_->setZoom(100);
    const QSize size(std::max(1, int(std::lround(pageWidth))), LayoutHeight);
    // A hidden widget gets its resize events only when shown: hand them over now, so the
    // scroll area places its viewport and the viewport's resize lays the text out at the
    // page's width.
    const QSize old = editor_->size();
    editor_->resize(size);
    QResizeEvent frame(size, old);
    QCoreApplication::sendEvent(editor_.get(), &frame);
    QResizeEvent page(editor_->viewport()->size(), QSize());
    QCoreApplication::sendEvent(editor_->viewport(), &page);
}

PageRenderer::~PageRenderer() = default;

void PageRenderer::setPageStyle(int style) {
    editor_->setPageStyle(style);
}

QSizeF PageRenderer::pageSize() const {
    return editor_->pageExtent();
}

void PageRenderer::paint(QPainter& painter, const QRectF& area) const {
    editor_->renderPage(painter, area);
}

void PageRenderer::paintImage(QImage& image, qreal scale) const {
    editor_->renderImage(image, scale);
}

} // namespace pf::ink
