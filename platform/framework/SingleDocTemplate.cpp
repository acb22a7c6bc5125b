/*
 * Opens and closes at most one document together with its frame. Opening goes in a fixed order,
 * from document to frame, accelerators, the document's own preparation and the views' first
 * update, and a failure on the way removes what was built. Closing asks the document first.
 */
#include "platform/framework/SingleDocTemplate.hpp"

#include "platform/framework/Document.hpp"
#include "platform/framework/View.hpp"

namespace pf {

SingleDocTemplate::SingleDocTemplate(int resourceId, DocumentFactory document, FrameFactory frame,
                                     Resources resources)
    : resourceId_(resourceId), makeDocument_(std::move(document)), makeFrame_(std::move(frame)),
      resources_(std::move(resources)) {}

SingleDocTemplate::~SingleDocTemplate() {
    // The frame goes while document_ is still alive, because a view's destructor calls
    // detachView() on its document.
    if (document_ && document_->frame())
        delete document_->frame();
}

FrameWindow* SingleDocTemplate::frame() const {
    return document_ ? document_->frame() : nullptr;
}

Document* SingleDocTemplate::openNewDocument() {
    if (document_)
        return nullptr;
    document_ = makeDocument_ ? makeDocument_() : nullptr;
    if (!document_)
        return nullptr;
    FrameWindow* window = makeFrame_ ? makeFrame_() : nullptr;
    WindowCreateParams params{resources_.documentString.section(QLatin1Char('\n'), 0, 0), 0};
    if (!window || !window->create(document_.get(), params, resources_.icon)) {
        // A null window is fine to delete. The window goes before the document, for the same
        // reason as in the destructor.
        delete window;
        document_.reset();
        return nullptr;
    }
    window->installAccelerators(resources_.accelerators);
    if (!document_->onNewDocument()) {
        delete window;
        document_.reset();
        return nullptr;
    }
    // A copy of the list, so a view attached or detached during the updates does not disturb the
    // loop.
    const std::vector<View*> views = document_->views();
    if (!views.empty())
        window->setActiveView(views.front());
    for (View* view : views)
        view->onInitialUpdate();
    return document_.get();
}

bool SingleDocTemplate::closeDocument() {
    if (!document_)
        return true;
    if (!document_->canCloseDocument())
        return false;
    document_->onCloseDocument();
    document_.reset();
    return true;
}

} // namespace pf
