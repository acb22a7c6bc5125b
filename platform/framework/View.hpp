#pragma once

#include "platform/framework/CommandTarget.hpp"

#include <QWidget>

namespace pf {

class Document;

/// A pane that shows the document. Commands reach the active view first.
class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* document() const { return document_; }
    /// Attaches the view to `document` (the splitter does this as it creates the view).
    void attachTo(Document* document);

    /// Called once after all views exist; the default delivers hint 0 to onUpdate.
    virtual void onInitialUpdate();
    /// The reaction to an update hint from the document.
    virtual void onUpdate(View* sender, int hint);
    /// Called while the window is being destroyed, before its children go.
    virtual void onDestroy() {}

protected:
    /// Draws the view's own content; most views are covered by a child control instead.
    virtual void onDraw(QPainter&) {}
    void paintEvent(QPaintEvent* event) override;

private:
    friend class Document;
    Document* document_ = nullptr;
};

} // namespace pf
