#pragma once

#include "platform/framework/CommandTarget.hpp"

#include <vector>

namespace pf {

class FrameWindow;
class View;

/// The data that the views show, and the channel between them: a view changes the document
/// and asks it to deliver an update hint to every view.
class Document : public CommandTarget {
public:
    ~Document() override;

    /// Prepares a fresh document; false stops the document from opening.
    virtual bool onNewDocument() { return true; }
    /// Asked before the document closes; false keeps it open.
    virtual bool canCloseDocument() { return true; }
    /// Closes the document: destroys its frame together with the views.
    virtual void onCloseDocument();

    /// Delivers `hint` to every view except `sender` (nullptr reaches all), synchronously and
    /// in the order in which the views were attached. A view may send a hint while it handles
    /// one; that delivery completes before the outer one goes on.
    void updateAllViews(View* sender, int hint);

    const std::vector<View*>& views() const { return views_; }
    FrameWindow* frame() const { return frame_; }

private:
    friend class View;
    friend class FrameWindow;
    void attachView(View* view);
    void detachView(View* view);

    std::vector<View*> views_;
    FrameWindow* frame_ = nullptr;
};

} // namespace pf
