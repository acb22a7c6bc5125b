#pragma once

#include "platform/framework/FrameWindow.hpp"

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pf {

class Document;

/// Ties one document class to its frame class: opening a document creates the document,
/// its frame with the views, lets the document prepare itself and gives the views their
/// initial update.
class SingleDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<FrameWindow*()>;

    struct Resources {
        QString documentString; ///< "title\n...": the first line is the window title
        QIcon icon;
        std::vector<Accelerator> accelerators;
    };

    SingleDocTemplate(int resourceId, DocumentFactory document, FrameFactory frame,
                      Resources resources);
    ~SingleDocTemplate();

    int resourceId() const { return resourceId_; }

    /// Opens the one document: constructs it, creates its frame (and with it the views),
    /// runs onNewDocument, makes the first view active and gives every view its initial
    /// update in the order of creation. Nullptr when any step fails.
    Document* openNewDocument();

    Document* document() const { return document_.get(); }
    FrameWindow* frame() const;

    /// Closes the document (onCloseDocument) and deletes it, unless its canCloseDocument
    /// refuses; false then, and the document stays.
    bool closeDocument();

private:
    int resourceId_;
    DocumentFactory makeDocument_;
    FrameFactory makeFrame_;
    Resources resources_;
    std::unique_ptr<Document> document_;
};

} // namespace pf
