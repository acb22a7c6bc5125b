#pragma once

#include "platform/format/NoteContent.hpp"
#include "platform/ink/InkEditor.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QSize>
#include <QWidget>
#include <map>
#include <memory>

namespace bench {

/// Lets the editor's pending repaints finish, outside the measured time.
inline void settle(pf::ink::InkEditor* editor) {
    QApplication::processEvents();
    while (editor->isDrawingInk())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// Sends `page` a left-button mouse event of `type` at `at`, the button held but on release.
inline void sendMouse(QWidget* page, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, page->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(page, &event);
}

/// One shown pane of `size` per note, its editor showing the note in the drawing view, built
/// and painted at its first use and kept for the whole run: the first paint of a large note
/// fills the ink cache, which is not what is measured. Cleared before the application goes,
/// which the widgets need.
class EditorPanes {
public:
    using NoteOf = pf::ink::NoteContent (*)(int);

    EditorPanes(QSize size, NoteOf noteOf) : size_(size), noteOf_(noteOf) {}

    /// The editor of the pane that shows `noteOf(key)`.
    pf::ink::InkEditor* editorFor(int key) {
        auto& pane = panes_[key];
        if (!pane) {
            pane = std::make_unique<Pane>();
            pane->widget.resize(size_);
            pane->editor = pf::ink::InkEditor::create(&pane->widget);
            pane->editor->setGeometry(pane->widget.rect());
            pane->editor->setContent(noteOf_(key));
            pane->editor->setView(pf::ink::ViewDrawing);
            pane->widget.show();
            settle(pane->editor);
        }
        return pane->editor;
    }

    void clear() { panes_.clear(); }

private:
    struct Pane {
        QWidget widget;
        pf::ink::InkEditor* editor = nullptr;
    };

    QSize size_;
    NoteOf noteOf_;
    std::map<int, std::unique_ptr<Pane>> panes_;
};

} // namespace bench
