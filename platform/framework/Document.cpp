#include "platform/framework/Document.hpp"

#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/View.hpp"

#include <algorithm>

namespace pf {

Document::~Document() {
    if (frame_)
        frame_->document_ = nullptr;
    for (View* view : views_)
        view->document_ = nullptr;
}

void Document::onCloseDocument() {
    if (frame_)
        frame_->destroyWindow();
}

void Document::updateAllViews(View* sender, int hint) {
    // A copy, so that a view attached or detached while a hint is delivered does not
    // disturb the delivery; views detached meanwhile are skipped.
    const std::vector<View*> targets = views_;
    for (View* view : targets) {
        if (view == sender || std::find(views_.begin(), views_.end(), view) == views_.end())
            continue;
        view->onUpdate(sender, hint);
    }
}

void Document::attachView(View* view) {
    if (std::find(views_.begin(), views_.end(), view) == views_.end())
        views_.push_back(view);
}

void Document::detachView(View* view) {
    std::erase(views_, view);
}

} // namespace pf
