#pragma once

#include "platform/format/NoteContent.hpp"

#include <QRectF>
#include <QSizeF>
#include <memory>

class QImage;
class QPainter;

namespace pf::ink {

class InkEditor;

/// A note laid out off screen by an ink editor of its own, exactly as a pane `pageWidth` page
/// units wide lays it out, and painted by that editor: what export, print and thumbnails draw
/// is what the window shows.
class PageRenderer {
public:
    /// Registers the ink editor when that has not been done yet.
    PageRenderer(const NoteContent& note, qreal pageWidth);
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    /// Lays the note out on another paper (a PageStyle).
    void setPageStyle(int style);
    /// The page in page units: the width given, the height down to the end of the text or
    /// the ink.
    QSizeF pageSize() const;
    /// Paints `area` (page units) of the page onto `painter`, which maps page units to its
    /// device.
    void paint(QPainter& painter, const QRectF& area) const;
    /// Paints the page into `image` from its top-left corner at `scale` pixels a page unit,
    /// the ink in tiles drawn on a pool of threads as the pane draws them.
    void paintImage(QImage& image, qreal scale) const;

private:
    std::unique_ptr<InkEditor> editor_;
};

} // namespace pf::ink
