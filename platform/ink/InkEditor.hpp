#pragma once

#include "platform/format/NoteContent.hpp"
#include "platform/format/NoteStream.hpp"
#include "platform/ink/InkCache.hpp"
#include "platform/ink/InkTool.hpp"
#include "platform/ink/PenTool.hpp"
#include "platform/ink/SelectTool.hpp"
#include "platform/ink/SpaceTool.hpp"
#include "platform/ink/StrokeLayer.hpp"
#include "platform/ink/TextController.hpp"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <map>
#include <set>

class QTextDocument;
class QTabletEvent;

namespace pf::ink {

/// The ink editor: one note of typed text, handwriting and drawings on a page style,
/// zoomed, with one undo history for every edit. The note pane creates it as a child
/// that fills the pane.
class InkEditor : public QAbstractScrollArea, private InkHost {
    Q_OBJECT
public:
    /// Zoom percents outside this range are held at its ends.
    static constexpr int MinZoom = 10;
    static constexpr int MaxZoom = 1600;
    /// Stream error codes the editor sets itself (the note format sets its own).
    static constexpr quint32 StreamErrorBadFlags = 87;
    static constexpr quint32 StreamErrorBadNote = 13;
    /// The page width of a note that holds none: the width every note was shown at before
    /// pages had one of their own (a 480-pixel window at 100 %).
    static constexpr int DefaultPageWidth = 480;
    /// Narrower pages are widened to this.
    static constexpr int MinPageWidth = 120;

    struct TextSelection {
        int start = 0;
        int end = 0;
        bool operator==(const TextSelection&) const = default;
    };

    /// A new, empty editor; nullptr until InitRichInkDLL has run.
    static InkEditor* create(QWidget* parent);
    ~InkEditor() override;

    /// Replaces the note with the one `stream` delivers; flags other than the note format
    /// fail. On failure the error is set in `stream` and the note stays as it was.
    bool streamIn(quint32 flags, EditStream& stream);
    /// Delivers the whole note to `stream` in the note format.
    bool streamOut(quint32 flags, EditStream& stream);
    /// Replaces the note; the editor then reports not modified and has no undo history.
    void setContent(const NoteContent& content);
    /// Everything the note holds, as stream-out writes it.
    NoteContent content() const;

    bool isModified() const { return modified_; }
    /// True while dense ink of the visible page is still being drawn in the background.
    bool isDrawingInk() const { return cache_.isRendering(); }
    /// Sets or clears the modified flag; the undo history is left alone. Clearing it makes
    /// the present content the saved state: undoing or redoing back to it clears the flag.
    void setModified(bool modified);

    /// A read-only editor takes no typing, ink or edit command, and shows `placeholder` over
    /// an empty page: the pane holds no note then.
    void setReadOnly(bool readOnly, const QString& placeholder = {});
    bool isReadOnly() const { return readOnly_; }

    void setPageStyle(int style);
    int pageStyle() const { return pageStyle_; }
    /// Sets the zoom in percent, held within MinZoom..MaxZoom.
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    void setView(int view);
    int view() const { return view_; }
    void setInkMode(int mode);
    int inkMode() const { return inkMode_; }
    /// The page's width in page units: the text wraps there, whatever the editor's width,
    /// so it never moves under the ink; a narrower editor scrolls sideways. Held within
    /// MinPageWidth..NoteCodec::kMaxPageWidth.
    void setPageWidth(int width);
    int pageWidth() const {
        return pageWidth_ > 0 ? std::max(pageWidth_, int(MinPageWidth)) : DefaultPageWidth;
    }
    /// Gives the page the width the editor shows at the current zoom (for a new note); an
    /// editor narrower than MinPageWidth leaves the page as it is.
    void fitPageWidthToView();

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    /// True when the clipboard holds text or ink.
    bool canPaste() const;
    void cut();
    void copy();
    void paste();
    /// Removes the selected text and the selected ink.
    void clear();

    /// The selected text range in characters (start <= end).
    TextSelection selection() const;
    /// Selects characters start..end; (0, -1) selects everything, ink included; an end of
    /// -1 runs to the end of the text and a start of -1 selects nothing.
    void setSelection(int start, int end);
    /// Where the caret is: the moving end of the selection.
    int caretPosition() const;
    /// The rectangle of the character at `position` in the viewport's coordinates; null
    /// outside the text.
    QRect characterRect(int position) const;
    /// The text position nearest to a point of the viewport.
    int positionAt(QPoint viewportPoint) const;
    /// Scrolls so the character at `position` is in view.
    void showPosition(int position);
    /// True when strokes are selected (which the text range cannot show).
    bool hasInkSelection() const { return !inkSelection_.empty(); }

    /// The number of characters of typed text, paragraphs separated by one character.
    int textLength() const;
    /// The first `maxChars` - 1 characters of the text (`maxChars` counts a terminator).
    QString text(int maxChars) const;
    /// The height of a line of text in page units: the spacing of the ruled lines.
    qreal lineHeight() const;
    /// Where the typed text ends on the page, in page units from its top.
    qreal textBottom() const;

    /// Paints `area` of the page (page units) as the pane shows it, without the caret, the
    /// selection or a tool's marks: the paper, the text, then the ink drawn stroke by stroke.
    /// `painter` maps page units to its device. Export, print and thumbnails draw this way.
    void renderPage(QPainter& painter, const QRectF& area) const;
    /// Paints the page into `image` (its top-left corner the page's) at `scale` pixels a page
    /// unit, as renderPage does, but with the ink drawn in the pane's tiles, on a pool of
    /// threads: the way to a picture.
    void renderImage(QImage& image, qreal scale) const;
    /// The page in page units: the pane's width (the page's, when that is wider), and the
    /// height down to the end of the text or the ink, whichever is lower.
    QSizeF pageExtent() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    /// The note was changed by an edit, an undo or a redo (not by loading it).
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit InkEditor(QWidget* parent);

    // InkHost
    const StrokeLayer& strokes() const override { return ink_; }
    int currentView() const override { return view_; }
    void updatePage(const QRectF& pageRect) override;
    void addStroke(Stroke stroke) override;
    void eraseStrokes(const std::vector<StrokeId>& ids) override;
    void endErase() override;
    const std::set<StrokeId>& inkSelection() const override { return inkSelection_; }
    void selectInk(const std::vector<StrokeId>& ids) override;
    void setSelectionFloating(bool floating) override;
    void moveInkSelection(QPointF offset) override;
    void changeSpace(qreal y, qreal delta) override;

    qreal scale() const { return zoom_ / 100.0; }
    QTransform pageToViewport() const;
    QPointF toPage(QPointF viewportPoint) const;
    QPointF textOrigin() const;
    bool inkInput() const { return view_ == ViewWriting || view_ == ViewDrawing; }
    InkTool* toolForMode();
    void endGesture();
    /// The strokes as stream-out writes them, in drawing order, held by the editor (valid until
    /// the ink changes).
    std::vector<StrokeToWrite> strokesToWrite() const;
    /// Everything else the note holds, as stream-out writes it; no strokes.
    NoteContent contentWithoutStrokes() const;

    /// Applies an ink change and puts it on the undo history.
    void commitInk(StrokeChange change);
    /// Applies (forward) or reverts an ink change: the undo history's way in.
    void applyInk(const StrokeChange& change, bool forward);
    void markModified();
    /// The paper and the text within `clip` (page units) on `painter`, which maps page units
    /// to its device and is left with that mapping.
    void paintPaperAndText(QPainter& painter, const QRectF& clip, bool caret, bool selection) const;
    /// Gives the paragraphs the spacers name their space, within the bounds the layout holds.
    void placeSpacers(const std::vector<Spacer>& spacers);
    /// After an undo or redo: modified unless the content is back at the saved state.
    void updateModifiedFromHistory();
    void relayout();
    /// The width the text wraps at: the page's, or wider for a note too tall for the layout.
    qreal layoutWidth() const;
    void syncCache();
    void textEdited();
    void ensureCaretVisible();
    void ensureVisible(const QRectF& pageRect);
    /// Tells a screen reader about text typed or removed.
    void announceTextChange(int position, int removed, int added);
    /// Tells a screen reader where the caret and the selection are, when they moved.
    void announceCaret();
    void restartCaret();
    QString plainText() const;
    std::vector<Stroke> selectedStrokes() const;

    QTextDocument* document_;
    TextController text_;
    StrokeLayer ink_;
    InkCache cache_;
    PenTool pen_;
    SelectTool select_;
    SpaceTool space_;
    InkTool* gesture_ = nullptr;
    bool textDrag_ = false;
    std::set<StrokeId> inkSelection_;
    bool floating_ = false;
    StrokeChange pendingErase_;
    std::vector<UnknownChunk> unknown_;
    int pageStyle_ = PageNone;
    int view_ = ViewTyping;
    int inkMode_ = InkPen;
    int zoom_ = 100;
    int pageWidth_ = 0; ///< 0 for a note that holds no width: it shows DefaultPageWidth
    int readZoom_ = 100;
    /// The least width the text wraps at; more than 0 only for a note whose text would be too
    /// tall for the layout at its page's width (see WrapWidth).
    qreal wrapWidth_ = 0;
    /// Strokes of the note that had to be held in bounds to be shown, as they were read.
    std::map<StrokeId, Stroke> readStrokes_;
    bool modified_ = false;
    bool readOnly_ = false;
    QString placeholder_;
    /// The undo steps that lead to the saved state; -1 once no undo or redo can reach it.
    int savedSteps_ = 0;
    /// A change that the undo history does not hold (the page style) since the saved state.
    bool unrecordedChange_ = false;
    int loading_ = 0;
    QBasicTimer caretTimer_;
    bool caretOn_ = true;
    int announcedCaret_ = 0;
    TextSelection announcedSelection_;
};

} // namespace pf::ink
