/*
 * Runs a scrollable note editor that keeps typed text in a QTextDocument and strokes in a separate
 * layer, both in page units that one transform maps to the viewport. Notes come in through
 * setContent and go out through contentWithoutStrokes and strokesToWrite; values held in bounds
 * for display are remembered so they can be written back as read. Ink edits go through applyInk
 * and are recorded in the document's undo stack, so one history covers text and ink. endGesture
 * cancels the running tool before a load, a mode switch or a step through the history.
 */
#include "platform/ink/InkEditor.hpp"

#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkClipboard.hpp"
#include "platform/ink/InkRegistration.hpp"
#include "platform/ink/InkUndoItem.hpp"
#include "platform/ink/PageBackground.hpp"
#include "platform/ink/StrokePainter.hpp"
#include "platform/ink/TextPieces.hpp"
#include "platform/ink/WrapWidth.hpp"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace pf::ink {
namespace {

// In page units: zoom is applied by the view transform, so it does not change where lines break.
constexpr qreal TextPixelSize = 16;
// Spacers taller than this come only from damaged notes.
constexpr qreal MaxSpacer = 100000;
// All spacers together are held to this, so the page stays within what the layout can hold.
constexpr qreal MaxSpace = 4000000;
// The text layout starts a new page at its page height, and laying out space across that
// border never ends: one page, as tall as the layout's fixed-point numbers allow.
constexpr qreal LayoutPageHeight = 32000000;
// Block format properties: a spacer's height as read, and as shown.
constexpr int ReadSpaceProperty = QTextFormat::UserProperty + 2;
// Equal to the block's top margin until an edit changes that margin; contentWithoutStrokes uses
// this to tell whether the read height still holds.
constexpr int ShownSpaceProperty = QTextFormat::UserProperty + 3;
// Where a pasted copy lands when the original is still in place.
const QPointF PasteOffset(16, 16);
// The longest piece stream-out offers: a note of a few megabytes goes to its file in one
// write. Saves measured with 64 KiB pieces spent a third more time in the kernel writing,
// syncing and later freeing the file's pages than the same bytes written at once.
constexpr qsizetype StreamOutPieceBytes = qsizetype{4} << 20;

// A NaN or an infinity in the width, a coordinate or a pressure fails the test; a stroke without
// points is judged by its width alone.
bool isFinite(const Stroke& s) {
    return std::isfinite(s.width) && std::all_of(s.points.begin(), s.points.end(), [](auto& p) {
               return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.pressure);
           });
}

// The editor holds paragraphs: a CR LF pair or a lone CR is one paragraph break, as LF is.
QString withLineFeeds(QString text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    // Pairs go first: replacing each CR on its own would turn one CR LF into two line feeds and
    // add an empty paragraph.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// The result is null while the editor is not registered, so callers have to check it.
InkEditor* InkEditor::create(QWidget* parent) {
    return isInkEditorRegistered() ? new InkEditor(parent) : nullptr;
}

// document_ is a QObject child of the editor and is deleted with it. The signals are connected
// after the document is set up, so the setup does not count as an edit.
InkEditor::InkEditor(QWidget* parent)
    : QAbstractScrollArea(parent), document_(new QTextDocument(this)), text_(document_),
      pen_(*this), select_(*this), space_(*this) {
    setObjectName(QStringLiteral("inkEditor"));
    setAccessibleName(tr("Note"));
    setAccessibleDescription(tr("Typed text, handwriting and drawings of the note"));
    viewport()->setObjectName(QStringLiteral("inkEditorPage"));
    viewport()->setAccessibleName(tr("Note page"));
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover the whole
    // exposed area itself, which it does with the paper.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);

    // A run longer than the page is wide goes on at the next line, not off the page.
    QTextOption option = document_->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document_->setDefaultTextOption(option);
    QFont font = document_->defaultFont();
    font.setPixelSize(int(TextPixelSize));
    document_->setDefaultFont(font);
    document_->documentLayout(); // made now: its creation reports a change, but is no edit
    connect(document_, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                // A report with nothing removed and nothing added must not mark the note as
                // modified.
                if (!removed && !added)
                    return;
                textEdited();
                announceTextChange(position, removed, added);
            });
    // A new step taken from below the saved state drops the redo steps that led back to it.
    connect(document_, &QTextDocument::undoCommandAdded, this, [this] {
        // Equality counts too: saved at 5 steps, one undo leaves 4 and a new edit makes 5 again,
        // the same number but another state. No step count equals -1, so the note then stays
        // modified until the next save.
        if (document_->availableUndoSteps() <= savedSteps_)
            savedSteps_ = -1;
    });
    // The text height enters the scroll range, so typing that adds or removes lines has to refresh
    // it.
    connect(document_->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { relayout(); });
    connect(document_->documentLayout(), &QAbstractTextDocumentLayout::update, viewport(),
            [this] { viewport()->update(); });
    // The rectangle goes to update() unchanged, so the cache has to report it in viewport pixels,
    // not page units.
    cache_.onTileDrawn([this](const QRect& r) { viewport()->update(r); });
    relayout();
}

InkEditor::~InkEditor() = default;

// --- streaming and content -------------------------------------------------------------

bool InkEditor::streamIn(quint32 flags, EditStream& stream) {
    if (flags != StreamFormatNote || !stream.callback) {
        stream.error = StreamErrorBadFlags;
        return false;
    }
    // The note is read completely before anything is replaced, so a failed read leaves the present
    // content as it was.
    std::optional<NoteContent> note = readFromStream(stream);
    if (!note) {
        // An error already set while reading is more exact and is kept; the general code only
        // fills in for zero.
        if (stream.error == 0)
            stream.error = StreamErrorBadNote;
        return false;
    }
    setContent(*note);
    return true;
}

bool InkEditor::streamOut(quint32 flags, EditStream& stream) {
    if (flags != StreamFormatNote || !stream.callback) {
        stream.error = StreamErrorBadFlags;
        return false;
    }
    // The strokes are written from the layer where they are held, not copied out first.
    const std::vector<StrokeToWrite> strokes = strokesToWrite();
    // The content passed here has an empty stroke list, so the strokes must go along beside it or
    // they would be missing from the file.
    return writeToStream(contentWithoutStrokes(), strokes, stream, StreamOutPieceBytes);
}

// Replaces the whole note and makes the result the saved state. While loading_ is above zero, the
// signals raised by filling the document neither mark the note modified nor reach a screen reader.
void InkEditor::setContent(const NoteContent& note) {
    endGesture();
    ++loading_;
    text_.resetComposition();
    pageStyle_ = note.pageStyle;
    // A width the format can hold goes back as it was read; the page shows it held in bounds.
    pageWidth_ = note.pageWidth > 0 ? std::min(note.pageWidth, NoteCodec::kMaxPageWidth) : 0;
    const QString text = withLineFeeds(note.text);
    // layoutWidth takes the largest of its values, so the previous note's wrap width has to go
    // before the plain page width is asked for.
    wrapWidth_ = 0;
    const qreal pageLine = layoutWidth();
    const QFontMetricsF metrics(document_->defaultFont());
    // The text may take 32000000 - 4000000 = 28000000 units of height; the rest of the layout page
    // is kept free for the spacers.
    const qreal wrap = WrapWidth::of(text, pageLine, {metrics.height(), metrics.lineSpacing()},
                                     LayoutPageHeight - MaxSpace);
    // Zero leaves layoutWidth to the page's own width; a larger value widens the lines beyond the
    // page.
    wrapWidth_ = wrap > pageLine ? wrap : 0;
    {
        // One edit: the layout runs once for the whole note, not once for each spacer, and at
        // the note's own width, set while the document is empty.
        QTextCursor cursor(document_);
        cursor.beginEditBlock();
        document_->clear();
        document_->setPageSize(QSizeF(layoutWidth(), LayoutPageHeight));
        TextPieces::insert(cursor, text);
        // Spacers refer to paragraphs by number, so the text has to be in the document first.
        placeSpacers(note.spacers);
        cursor.endEditBlock();
    }
    // Undo must not lead back into the previous note, and its steps name strokes that are cleared
    // below. With the stacks empty, setModified(false) further down records zero steps as the
    // saved state.
    document_->clearUndoRedoStacks();
    text_.cursor().setPosition(0);
    ink_.clear();
    readStrokes_.clear();
    for (const Stroke& s : note.strokes) {
        // A stroke that the bounds change is shown in its bounded form, and its original is filed
        // in readStrokes_ under the new id for strokesToWrite to find.
        Stroke shown = StrokeLayer::sanitized(s);
        if (shown == s) {
            ink_.add(std::move(shown));
        } else if (!shown.points.empty()) {
            const StrokeId id = ink_.add(std::move(shown));
            // Only finite values can be written: a note file holds no others.
            if (isFinite(s))
                readStrokes_.emplace(id, s);
        }
    }
    inkSelection_.clear();
    unknown_ = note.unknown;
    view_ = note.view;
    // The read zoom is kept beside the clamped one, so that saving without touching the zoom does
    // not alter the stored value.
    readZoom_ = note.zoom;
    zoom_ = std::clamp(note.zoom, MinZoom, MaxZoom);
    viewport()->setCursor(inkInput() ? Qt::CrossCursor : Qt::IBeamCursor);
    --loading_;
    setModified(false);
    // Matches the cursor placed at position 0 above, so the next announceCaret reports a real move
    // and not the load.
    announcedCaret_ = 0;
    announcedSelection_ = {};
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    relayout();
    // The tiles still hold the previous note's ink.
    cache_.invalidateAll();
    viewport()->update();
}

// Shows each spacer as the top margin of its paragraph's first block and stores the read and the
// shown height in the block format, from which contentWithoutStrokes recovers them.
void InkEditor::placeSpacers(const std::vector<Spacer>& spacers) {
    if (spacers.empty())
        return;
    // Spacers name paragraphs; a paragraph may be held as several blocks.
    std::vector<QTextBlock> paragraphs;
    // Keeps the first block of each paragraph: if paragraph 0 is held in three blocks, paragraph 1
    // starts at the fourth block but still has index 1 here.
    for (QTextBlock b = document_->begin(); b.isValid(); b = b.next())
        if (!TextPieces::continues(b))
            paragraphs.push_back(b);
    // Space beyond these bounds comes only from damaged notes, and the layout cannot hold
    // it; what was read is kept for the note to be written back as it came.
    qreal total = 0;
    for (const Spacer& s : spacers) {
        // A number outside the text or a height that is not finite and positive cannot be placed,
        // so the spacer is passed over.
        if (s.block < 0 || std::size_t(s.block) >= paragraphs.size() || !std::isfinite(s.height) ||
            s.height <= 0)
            continue;
        const QTextBlock block = paragraphs[std::size_t(s.block)];
        // With 3950000 already used, a spacer of 80000 is shown as 50000. Once the total is used
        // up, later ones are shown as 0 but still carry their read height.
        const qreal shown =
            std::clamp<qreal>(std::min<qreal>(s.height, MaxSpacer), 0, MaxSpace - total);
        total += shown;
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(shown);
        format.setProperty(ReadSpaceProperty, qreal(s.height));
        format.setProperty(ShownSpaceProperty, shown);
        QTextCursor(block).setBlockFormat(format);
    }
}

// Draws on the same two sources as streamOut, so both describe the same note, but this result
// holds its own copies of the strokes.
NoteContent InkEditor::content() const {
    NoteContent note = contentWithoutStrokes();
    for (const StrokeToWrite& s : strokesToWrite())
        note.strokes.push_back(s.stroke());
    return note;
}

std::vector<StrokeToWrite> InkEditor::strokesToWrite() const {
    std::vector<StrokeToWrite> strokes;
    const std::vector<StrokeId> ids = ink_.ids();
    strokes.reserve(ids.size());
    for (StrokeId id : ids) {
        // The id comes from ids() just above, so the lookup is used without a null check.
        const SealedStroke& shown = *ink_.sealed(id);
        // Entries stay in readStrokes_ when their stroke is edited. Comparing the bounded original
        // with the stroke held now tells whether an entry applies, so undoing an edit lets the
        // original be written again.
        const auto read = readStrokes_.find(id);
        // A stroke the editor had to hold in bounds goes back as it came, unless it was edited.
        if (read != readStrokes_.end() && StrokeLayer::sanitized(read->second) == shown.stroke())
            strokes.emplace_back(read->second);
        else
            strokes.emplace_back(shown);
    }
    return strokes;
}

NoteContent InkEditor::contentWithoutStrokes() const {
    NoteContent note;
    note.text = plainText();
    // Counts paragraphs rather than blocks, because that is what a spacer names; the first block
    // raises it to 0.
    int paragraph = -1;
    for (QTextBlock b = document_->begin(); b.isValid(); b = b.next()) {
        if (!TextPieces::continues(b))
            ++paragraph;
        const QTextBlockFormat format = b.blockFormat();
        const qreal margin = format.topMargin();
        // An exact comparison is enough, since placeSpacers stores one value in both places. A
        // spacer read as 150000 is shown as 100000 and written as 150000; if 20 units of it are
        // closed, the margin of 99980 is written instead.
        const bool asRead = format.hasProperty(ReadSpaceProperty) &&
                            format.doubleProperty(ShownSpaceProperty) == margin;
        const qreal height = asRead ? format.doubleProperty(ReadSpaceProperty) : margin;
        if (height > 0)
            note.spacers.push_back({paragraph, float(height)});
    }
    note.pageStyle = pageStyle_;
    note.view = view_;
    // A zoom held in bounds goes back as it was read until the zoom is changed.
    note.zoom = zoom_ == std::clamp(readZoom_, MinZoom, MaxZoom) ? readZoom_ : zoom_;
    note.pageWidth = pageWidth_;
    // Carried over from setContent without being looked at here.
    note.unknown = unknown_;
    return note;
}

QString InkEditor::plainText() const {
    // Block by block: toPlainText() would turn no-break spaces into spaces.
    QString text;
    for (QTextBlock b = document_->begin(); b.isValid(); b = b.next()) {
        // Blocks that continue a paragraph are joined without a break, so text held in pieces
        // comes out as the one paragraph it was.
        if (b != document_->begin() && !TextPieces::continues(b))
            text += QLatin1Char('\n');
        text += b.text();
    }
    return text;
}

// --- settings ---------------------------------------------------------------------------

void InkEditor::setPageStyle(int style) {
    if (style == pageStyle_)
        return;
    pageStyle_ = style;
    // The page style has no undo step. Without this flag, undoing later text edits down to the
    // saved step would report the note as unmodified although its style differs.
    unrecordedChange_ = unrecordedChange_ || !loading_;
    markModified();
    // The text origin depends on the style and enters both the layout width and the scroll ranges.
    relayout();
    cache_.invalidateAll();
    viewport()->update();
}

void InkEditor::setZoom(int percent) {
    const int zoom = std::clamp(percent, MinZoom, MaxZoom);
    if (zoom == zoom_)
        return;
    // Keep the top left corner of the visible part of the page where it is.
    const qreal top = verticalScrollBar()->value() / scale();
    const qreal left = horizontalScrollBar()->value() / scale();
    zoom_ = zoom;
    // The ranges have to grow before the values are set, because a scroll bar clamps a value to
    // its range. A top of 300 at scale 1 becomes 600 at scale 2, which the old range might cut
    // short.
    relayout();
    verticalScrollBar()->setValue(int(std::lround(top * scale())));
    horizontalScrollBar()->setValue(int(std::lround(left * scale())));
    viewport()->update();
}

void InkEditor::setPageWidth(int width) {
    const int held = std::clamp(width, MinPageWidth, NoteCodec::kMaxPageWidth);
    // Compared with the width in effect rather than the stored one, so asking for the width
    // already shown leaves a stored value as it was read.
    if (held == pageWidth())
        return;
    pageWidth_ = held;
    markModified();
    relayout();
    viewport()->update();
}

// Rounds down so that the page is no wider than the viewport: 1001 pixels at scale 2 give 500
// units, not 501.
void InkEditor::fitPageWidthToView() {
    // An editor not laid out yet has no width worth giving the page.
    const int shown = int(std::floor(viewport()->width() / scale()));
    if (shown >= MinPageWidth)
        setPageWidth(shown);
}

// A gesture begun under the old view is cancelled while that view is still set. The cursor shape
// is worked out afterwards, from the new one.
void InkEditor::setView(int view) {
    endGesture();
    view_ = view;
    viewport()->setCursor(inkInput() ? Qt::CrossCursor : Qt::IBeamCursor);
    viewport()->update();
}

// Cancelling first keeps gesture_ from staying with a tool that the new mode would not choose.
void InkEditor::setInkMode(int mode) {
    endGesture();
    inkMode_ = mode;
}

// --- undo and the clipboard -------------------------------------------------------------

void InkEditor::undo() {
    if (readOnly_)
        return;
    endGesture();
    // A step may hold ink, which comes back through applyInk and marks the note modified. The flag
    // is therefore worked out from the history after the step, not before it.
    document_->undo(&text_.cursor());
    updateModifiedFromHistory();
    ensureCaretVisible();
}

void InkEditor::redo() {
    if (readOnly_)
        return;
    endGesture();
    document_->redo(&text_.cursor());
    // Redo can arrive at the saved state as well as leave it, so the flag comes from the step
    // count here too.
    updateModifiedFromHistory();
    ensureCaretVisible();
}

// The editing commands also test readOnly_ themselves, since they can be called without any event.
// setContent does not, so a read-only editor can still be given a note.
void InkEditor::setReadOnly(bool readOnly, const QString& placeholder) {
    endGesture();
    readOnly_ = readOnly;
    placeholder_ = readOnly ? placeholder : QString();
    // A disabled widget gets no key, mouse, tablet or input-method event and no focus.
    setEnabled(!readOnly);
    viewport()->update();
}

// True only raises the flag. False also makes the present place in the history the saved state
// that updateModifiedFromHistory compares with.
void InkEditor::setModified(bool modified) {
    modified_ = modified;
    if (modified)
        return;
    savedSteps_ = document_->availableUndoSteps();
    unrecordedChange_ = false;
    // The document's own flag stops the next typing from merging into the saved step.
    document_->setModified(false);
}

// Saved at 3 steps, an edit makes 4 and undoing it returns to 3, which counts as unmodified again
// unless a change outside the history was made.
void InkEditor::updateModifiedFromHistory() {
    modified_ = unrecordedChange_ || document_->availableUndoSteps() != savedSteps_;
    emit edited();
}

bool InkEditor::canUndo() const {
    return document_->isUndoAvailable();
}
bool InkEditor::canRedo() const {
    return document_->isRedoAvailable();
}

bool InkEditor::canPaste() const {
    return InkClipboard::canPaste(QGuiApplication::clipboard()->mimeData());
}

std::vector<Stroke> InkEditor::selectedStrokes() const {
    std::vector<Stroke> out;
    // The selection must name only strokes still in the layer, which applyInk ensures by dropping
    // removed ids. The set yields them in ascending order of id.
    for (StrokeId id : inkSelection_)
        out.push_back(*ink_.find(id));
    return out;
}

void InkEditor::copy() {
    // Text and ink are separate formats of one object, so a program that does not know the ink
    // format can still take the text.
    auto mime = std::make_unique<QMimeData>();
    if (text_.cursor().hasSelection())
        mime->setText(text_.selectedText());
    if (!inkSelection_.empty())
        mime->setData(InkClipboard::MimeType, InkClipboard::encode(selectedStrokes()));
    // With nothing selected the clipboard keeps what it held. setMimeData takes ownership, hence
    // the release().
    if (!mime->formats().isEmpty())
        QGuiApplication::clipboard()->setMimeData(mime.release());
}

void InkEditor::cut() {
    if (readOnly_)
        return;
    copy();
    clear();
}

void InkEditor::paste() {
    if (readOnly_)
        return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!InkClipboard::canPaste(mime))
        return;
    endGesture();
    QTextCursor& cursor = text_.cursor();
    // The inserted text and the undo item from commitInk fall into the same edit block, so one
    // undo takes back the whole paste.
    cursor.beginEditBlock();
    if (mime->hasText()) {
        TextPieces::insert(cursor, withLineFeeds(mime->text()));
    }
    std::vector<StrokeId> pasted;
    // Without the ink format data() gives an empty array, on which decode fails at the header, so
    // a paste of plain text skips this part.
    if (auto strokes = InkClipboard::decode(mime->data(InkClipboard::MimeType))) {
        // A copy pasted over its still present original is set off so both can be seen.
        const bool overOriginal = std::any_of(strokes->begin(), strokes->end(), [&](auto& s) {
            // near() narrows the search before the exact comparison. One match sets off the whole
            // paste, so the strokes keep their places relative to each other.
            const auto near = ink_.near(StrokePainter::bounds(s));
            return std::any_of(near.begin(), near.end(),
                               [&](StrokeId id) { return *ink_.find(id) == s; });
        });
        StrokeChange change;
        for (Stroke& s : *strokes) {
            if (overOriginal)
                for (auto& p : s.points)
                    p = {p.x + float(PasteOffset.x()), p.y + float(PasteOffset.y()), p.pressure};
            // decode checks the structure but not the values, so pasted strokes are held in bounds
            // like those of a note, after any offset has been added.
            s = StrokeLayer::sanitized(std::move(s));
            if (s.points.empty())
                continue;
            // Ids are reserved now because the undo item and the new selection both refer to the
            // strokes by them.
            change.added.emplace_back(ink_.reserveId(), std::move(s));
            pasted.push_back(change.added.back().first);
        }
        commitInk(std::move(change));
    }
    cursor.endEditBlock();
    // selectInk clears the text selection as well, so after a paste with ink the new strokes are
    // what is selected.
    if (!pasted.empty())
        selectInk(pasted);
    ensureCaretVisible();
}

void InkEditor::clear() {
    if (readOnly_)
        return;
    QTextCursor& cursor = text_.cursor();
    // Leaves before any edit block is opened and without cancelling a gesture when there is
    // nothing to delete.
    if (!cursor.hasSelection() && inkSelection_.empty())
        return;
    endGesture();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    StrokeChange change;
    // The change holds a full copy of each stroke, since undo must restore it after the layer has
    // let it go.
    for (StrokeId id : inkSelection_)
        change.removed.emplace_back(id, *ink_.find(id));
    // The loop over inkSelection_ has to be over by now: this call erases the removed ids from
    // that set through applyInk.
    commitInk(std::move(change));
    cursor.endEditBlock();
}

// --- selection and text -----------------------------------------------------------------

InkEditor::TextSelection InkEditor::selection() const {
    const QTextCursor& c = text_.cursor();
    return {c.selectionStart(), c.selectionEnd()};
}

int InkEditor::caretPosition() const {
    return text_.cursor().position();
}

// Positions outside the text, or without a laid out line, give a null rectangle, which
// showPosition takes as nothing to scroll to.
QRect InkEditor::characterRect(int position) const {
    const QTextBlock block = document_->findBlock(position);
    const QTextLayout* layout = block.layout();
    if (position < 0 || position >= textLength() || !block.isValid() || !layout)
        return {};
    // The text layout counts positions from the start of its block, not of the document.
    const int at = position - block.position();
    const QTextLine line = layout->lineForTextPosition(at);
    if (!line.isValid())
        return {};
    // The block's place is relative to the text origin and the line's to its block; they are
    // summed in page units and mapped to the viewport at the end.
    const QPointF blockTop =
        document_->documentLayout()->blockBoundingRect(block).topLeft() + textOrigin();
    const qreal left = line.cursorToX(at);
    // The end of a paragraph (its separator) is as wide as a space.
    const qreal right =
        at + 1 < block.length()
            ? line.cursorToX(at + 1)
            : left + QFontMetricsF(document_->defaultFont()).horizontalAdvance(QLatin1Char(' '));
    // In right-to-left text the next position lies to the left, so the edges are put in order
    // before the rectangle is built.
    const QRectF page(blockTop + QPointF(std::min(left, right), line.y()),
                      QSizeF(std::abs(right - left), line.height()));
    return pageToViewport().mapRect(page).toAlignedRect();
}

int InkEditor::positionAt(QPoint viewportPoint) const {
    return text_.positionAt(toPage(viewportPoint) - textOrigin());
}

void InkEditor::showPosition(int position) {
    const QRect shown = characterRect(position);
    // characterRect answers in viewport pixels while ensureVisible takes page units, hence the
    // inverse mapping.
    if (!shown.isNull())
        ensureVisible(pageToViewport().inverted().mapRect(QRectF(shown)));
}

// 0 and -1 select everything, ink included; a negative start clears the selection. Otherwise a
// negative end means the end of the text and larger positions are held to it: 5 and -1 in a text
// of 12 select 5 to 12.
void InkEditor::setSelection(int start, int end) {
    QTextCursor& cursor = text_.cursor();
    const int length = textLength();
    inkSelection_.clear();
    if (start == 0 && end == -1) {
        cursor.select(QTextCursor::Document);
        const auto all = ink_.ids();
        inkSelection_.insert(all.begin(), all.end());
    } else if (start < 0) {
        cursor.clearSelection();
    } else {
        cursor.setPosition(std::min(start, length));
        cursor.setPosition(end < 0 ? length : std::min(end, length), QTextCursor::KeepAnchor);
    }
    viewport()->update();
    announceCaret();
}

qreal InkEditor::lineHeight() const {
    return QFontMetricsF(document_->defaultFont()).height();
}

qreal InkEditor::textBottom() const {
    return textOrigin().y() + document_->size().height();
}

// characterCount() includes the final paragraph separator, so an empty document counts 1 and has
// length 0.
int InkEditor::textLength() const {
    return document_->characterCount() - 1;
}

// One place of maxChars stays unused: 10 gives at most 9 characters, and 1 or less gives none.
QString InkEditor::text(int maxChars) const {
    return maxChars <= 1 ? QString() : plainText().left(maxChars - 1);
}

// --- ink edits --------------------------------------------------------------------------

void InkEditor::commitInk(StrokeChange change) {
    // An empty change would add an undo step that does nothing and discard the redo steps.
    if (change.empty())
        return;
    // Applied before it is moved into the undo item, because appending an item does not run it.
    // The document owns the item, which calls applyInk again for undo and redo.
    applyInk(change, true);
    document_->appendUndoItem(new InkUndoItem(
        std::move(change), [this](const StrokeChange& c, bool forward) { applyInk(c, forward); }));
}

// Changes the layer and brings the selection, the cache, the scroll ranges and the modified flag
// into line. New edits, the eraser, undo and redo all come through here.
void InkEditor::applyInk(const StrokeChange& change, bool forward) {
    // Undo swaps the roles: what the change removed is added back, and what it added goes.
    const auto& added = forward ? change.added : change.removed;
    const auto& removed = forward ? change.removed : change.added;
    // Taken before apply(), which may itself raise the top id.
    const StrokeId topBefore = ink_.topId();
    const QRectF touched = ink_.apply(change, forward);
    for (const auto& [id, s] : removed)
        if (!ink_.find(id))
            inkSelection_.erase(id); // a moved stroke stays selected
    // Strokes that only land on top of all others are drawn onto the cache as they are.
    const bool onTop =
        removed.empty() && std::all_of(added.begin(), added.end(),
                                       [&](const auto& entry) { return entry.first > topBefore; });
    // The cache must have the present zoom and scroll position before strokes are drawn onto it or
    // a page area is dropped.
    syncCache();
    // With 7 as the top id, new strokes 8 and 9 can simply be drawn over the rest. Bringing back
    // stroke 5 cannot, as it may lie beneath others, so its area is drawn afresh.
    if (onTop) {
        for (const auto& [id, s] : added)
            cache_.addOnTop(*ink_.find(id));
    } else {
        cache_.invalidate(touched);
    }
    updatePage(touched);
    markModified();
    // The lowest stroke may have changed, and the scroll range reaches down to it.
    relayout();
}

void InkEditor::addStroke(Stroke stroke) {
    StrokeChange change;
    change.added.emplace_back(ink_.reserveId(), StrokeLayer::sanitized(std::move(stroke)));
    commitInk(std::move(change));
}

// Removes the strokes at once but only collects them in pendingErase_, so a whole pass of the
// eraser becomes one undo step. The pass has to finish with endErase or the history never learns
// of it. Each id must still be in the layer.
void InkEditor::eraseStrokes(const std::vector<StrokeId>& ids) {
    StrokeChange change;
    for (StrokeId id : ids)
        change.removed.emplace_back(id, *ink_.find(id));
    applyInk(change, true);
    pendingErase_.removed.insert(pendingErase_.removed.end(), change.removed.begin(),
                                 change.removed.end());
}

void InkEditor::endErase() {
    if (pendingErase_.empty())
        return;
    // Erased already, stroke by stroke, while the eraser moved: only the history is left.
    document_->appendUndoItem(
        new InkUndoItem(std::exchange(pendingErase_, {}),
                        [this](const StrokeChange& c, bool forward) { applyInk(c, forward); }));
}

void InkEditor::selectInk(const std::vector<StrokeId>& ids) {
    inkSelection_ = std::set<StrokeId>(ids.begin(), ids.end());
    // Picking strokes gives up the text selection, whereas setSelection(0, -1) selects both.
    if (!inkSelection_.empty())
        text_.cursor().clearSelection();
    viewport()->update();
}

// While floating, paintEvent hands the selected strokes to the cache as a separate set. The tiles
// beneath them are therefore dropped both when floating starts and when it ends.
void InkEditor::setSelectionFloating(bool floating) {
    floating_ = floating;
    syncCache();
    for (StrokeId id : inkSelection_)
        cache_.invalidate(ink_.bounds(id));
    viewport()->update();
}

void InkEditor::moveInkSelection(QPointF offset) {
    // Done even for a null offset, so strokes put down where they were stop floating.
    setSelectionFloating(false);
    if (offset.isNull())
        return;
    StrokeChange change;
    for (StrokeId id : inkSelection_) {
        Stroke moved = *ink_.find(id);
        // The same id is listed as removed and added, which makes this a move: the stroke keeps
        // its id and therefore stays selected in applyInk.
        change.removed.emplace_back(id, moved);
        for (auto& p : moved.points)
            p = {p.x + float(offset.x()), p.y + float(offset.y()), p.pressure};
        change.added.emplace_back(id, StrokeLayer::sanitized(std::move(moved)));
    }
    commitInk(std::move(change));
}

// Opens space at height y for a positive delta and closes it for a negative one. Text moves
// through block margins and strokes through their coordinates, all within one edit block.
void InkEditor::changeSpace(qreal y, qreal delta) {
    const QPointF origin = textOrigin();
    QTextCursor& cursor = text_.cursor();
    cursor.beginEditBlock();
    if (delta > 0) {
        // The first line of text whose middle lies below the point moves down.
        for (QTextBlock b = document_->begin(); b.isValid(); b = b.next()) {
            const QRectF r = document_->documentLayout()->blockBoundingRect(b).translated(origin);
            // Space stands before a paragraph, never inside one held in pieces.
            if (r.center().y() >= y && !TextPieces::continues(b)) {
                QTextBlockFormat format = b.blockFormat();
                // Only this block gets a margin; the layout carries the blocks after it down as
                // well.
                format.setTopMargin(std::min(format.topMargin() + delta, MaxSpacer));
                QTextCursor(b).setBlockFormat(format);
                break;
            }
        }
    } else {
        // Only space opened before can close: the spacers of the lines in the band.
        qreal left = -delta;
        // The band ends at y: closing 50 units at y = 300 looks at the lines from 250 to 300.
        const qreal top = y + delta;
        for (QTextBlock b = document_->begin(); b.isValid() && left > 0; b = b.next()) {
            const QRectF r = document_->documentLayout()->blockBoundingRect(b).translated(origin);
            QTextBlockFormat format = b.blockFormat();
            const qreal margin = format.topMargin();
            if (r.center().y() < top || margin <= 0)
                continue;
            // The space before a block starts a margin above its top. Blocks come in page order,
            // so the first one whose space starts below y ends the search.
            if (r.top() - margin > y)
                break;
            // Closing 50 units over margins of 30 and 40 takes the first down to 0 and the second
            // to 20.
            const qreal take = std::min(margin, left);
            format.setTopMargin(margin - take);
            QTextCursor(b).setBlockFormat(format);
            left -= take;
        }
    }
    StrokeChange change;
    const float dy = float(delta);
    for (StrokeId id : ink_.startingBelow(y)) {
        Stroke moved = *ink_.find(id);
        change.removed.emplace_back(id, moved);
        for (auto& p : moved.points)
            p.y += dy;
        change.added.emplace_back(id, StrokeLayer::sanitized(std::move(moved)));
    }
    // Still inside the edit block, so one undo puts back the margins and the strokes together.
    commitInk(std::move(change));
    cursor.endEditBlock();
}

void InkEditor::markModified() {
    // Filling the document raises the same signals as typing, and opening a note must not count as
    // changing it.
    if (loading_)
        return;
    modified_ = true;
    emit edited();
}

void InkEditor::textEdited() {
    markModified();
    restartCaret();
}

// --- geometry ---------------------------------------------------------------------------

QTransform InkEditor::pageToViewport() const {
    // A point is scaled first and then shifted, so scroll values are viewport pixels: page height
    // 100 at scale 2, scrolled by 50, lands at 150.
    return QTransform::fromTranslate(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
        .scale(scale(), scale());
}

QPointF InkEditor::toPage(QPointF viewportPoint) const {
    return pageToViewport().inverted().map(viewportPoint);
}

QPointF InkEditor::textOrigin() const {
    return PageBackground::textOrigin(pageStyle_);
}

// Brings the text width and both scroll ranges into line with the page, the zoom, the ink and the
// viewport. It has to run after a change to any of them.
void InkEditor::relayout() {
    const qreal z = scale();
    const QPointF origin = textOrigin();
    const qreal width = layoutWidth();
    // A new page size lays the text out again, which can signal a new document size and call this
    // method once more. The comparison ends that loop.
    if (document_->pageSize() != QSizeF(width, LayoutPageHeight))
        document_->setPageSize(QSizeF(width, LayoutPageHeight));
    const qreal viewHeight = viewport()->height() / z;
    // With a view 900 units high, a note of 1200 gets a page of 1200 + 300 = 1500, while one of
    // 600 gets exactly the view and no vertical scrolling.
    const qreal bottom = std::max(origin.y() + document_->size().height(), ink_.bottom());
    // Room below the note to go on writing once it is taller than the pane.
    const qreal pageHeight = bottom > viewHeight ? bottom + viewHeight / 3 : viewHeight;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, int(std::ceil(pageHeight * z)) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(std::max(1, int(lineHeight() * z)));
    QScrollBar* across = horizontalScrollBar();
    // A wrap width can carry the text past the page's edge, so the range covers whichever reaches
    // further right.
    const qreal right = std::max<qreal>(pageWidth(), origin.x() + width);
    across->setRange(0, std::max(0, int(std::ceil(right * z)) - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(std::max(1, int(lineHeight() * z)));
}

// wrapWidth_ takes over when setContent had to widen the lines of a very long text; 40 units is
// the floor for a page narrower than that.
qreal InkEditor::layoutWidth() const {
    // The text wraps at the page's width, never at the editor's: ink keeps its place on it.
    return std::max<qreal>({40, pageWidth() - textOrigin().x(), wrapWidth_});
}

// Scrolling and resizing do not inform the cache, so it is given its geometry here, just before it
// paints or takes in a change to part of the page.
void InkEditor::syncCache() {
    cache_.setGeometry(viewport()->size(), viewport()->devicePixelRatioF(), scale(),
                       QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void InkEditor::updatePage(const QRectF& pageRect) {
    // Rounding outwards and adding a pixel on each side takes in antialiased edges that spill over
    // the mapped rectangle.
    if (!pageRect.isEmpty())
        viewport()->update(
            pageToViewport().mapRect(pageRect).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void InkEditor::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void InkEditor::scrollContentsBy(int, int) {
    // The scroll position enters the picture through pageToViewport alone, so painting again is
    // all that is needed.
    viewport()->update();
}

void InkEditor::ensureCaretVisible() {
    ensureVisible(text_.cursorRect().translated(textOrigin()));
    announceCaret();
}

void InkEditor::announceTextChange(int position, int removed, int added) {
    if (!QAccessible::isActive() || loading_)
        return;
    // The removed text is gone by now: the reader is told where and how much changed.
    if (removed && !added) {
        // Spaces stand for the lost text: three characters removed are reported as three spaces,
        // which gives the right length.
        QAccessibleTextRemoveEvent event(this, position, QString(removed, QLatin1Char(' ')));
        QAccessible::updateAccessibility(&event);
        return;
    }
    QTextCursor range(document_);
    range.setPosition(position);
    // The reported count can take in the document's final separator, so the end is held to the
    // last position a cursor can have.
    range.setPosition(std::min(position + added, textLength()), QTextCursor::KeepAnchor);
    QString inserted = range.selectedText();
    // selectedText() marks paragraph breaks with U+2029 instead of a line feed.
    inserted.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (removed) {
        QAccessibleTextUpdateEvent event(this, position, QString(removed, QLatin1Char(' ')),
                                         inserted);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextInsertEvent event(this, position, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void InkEditor::announceCaret() {
    const TextSelection now = selection();
    const int caret = caretPosition();
    if (caret == announcedCaret_ && now == announcedSelection_)
        return;
    // A caret without a selection moving is no change of the selection.
    const bool selectionMoved =
        now != announcedSelection_ &&
        (now.start != now.end || announcedSelection_.start != announcedSelection_.end);
    // Remembered even while no assistive tool is listening, so that one started later is not told
    // of old moves.
    announcedCaret_ = caret;
    announcedSelection_ = now;
    if (!QAccessible::isActive())
        return;
    if (selectionMoved) {
        QAccessibleTextSelectionEvent event(this, now.start, now.end);
        event.setCursorPosition(caret);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextCursorEvent event(this, caret);
        QAccessible::updateAccessibility(&event);
    }
}

// Scrolls no further than needed on each axis: a bottom edge at 620 in a viewport 600 high moves
// the view by 20. Rounding away from the view keeps a fraction of a pixel from staying hidden.
void InkEditor::ensureVisible(const QRectF& pageRect) {
    const QRectF caret = pageToViewport().mapRect(pageRect);
    QScrollBar* bar = verticalScrollBar();
    if (caret.top() < 0)
        bar->setValue(bar->value() + int(std::floor(caret.top())));
    else if (caret.bottom() > viewport()->height())
        bar->setValue(bar->value() + int(std::ceil(caret.bottom())) - viewport()->height());
    QScrollBar* across = horizontalScrollBar();
    if (caret.left() < 0)
        across->setValue(across->value() + int(std::floor(caret.left())));
    else if (caret.right() > viewport()->width())
        across->setValue(across->value() + int(std::ceil(caret.right())) - viewport()->width());
}

// --- painting ---------------------------------------------------------------------------

void InkEditor::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    // The order of painting is the order of stacking: paper and text, then ink, then what the
    // tools show. Text and tools are painted in page units, the ink between them in viewport
    // pixels.
    const QTransform toViewport = pageToViewport();
    const QRectF clip = toViewport.inverted().mapRect(QRectF(exposed));

    painter.setTransform(toViewport);
    paintPaperAndText(painter, clip, hasFocus() && caretOn_, true);

    // The cache paints in viewport pixels, so the page transform must be off or the zoom would be
    // applied twice.
    painter.resetTransform();
    syncCache();
    static const std::set<StrokeId> none;
    cache_.paint(painter, exposed, ink_, floating_ ? inkSelection_ : none);

    painter.setTransform(toViewport);
    painter.setRenderHint(QPainter::Antialiasing);
    select_.paint(painter, clip);
    pen_.paint(painter, clip);
    space_.paint(painter, clip);

    // setReadOnly empties the placeholder for an editable note, so this text shows only on a
    // read-only note with neither text nor ink.
    if (!placeholder_.isEmpty() && document_->isEmpty() && ink_.count() == 0) {
        painter.resetTransform();
        painter.setPen(PageBackground::textColours(palette()).color(QPalette::Disabled,
                                                                    QPalette::PlaceholderText));
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
    }
}

// Serves the screen as well as renderPage and renderImage, which leave out the caret and the
// selection. The painter comes in with page units set and gets that transform back at the end, but
// the render hints stay changed.
void InkEditor::paintPaperAndText(QPainter& painter, const QRectF& clip, bool caret,
                                  bool selection) const {
    const QTransform toDevice = painter.transform();
    const QPointF origin = textOrigin();
    PageBackground::paint(painter, pageStyle_, clip, lineHeight(),
                          origin.y() + document_->documentMargin());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(origin);
    text_.paint(painter, clip.translated(-origin), PageBackground::textColours(palette()), caret,
                selection);
    painter.setTransform(toDevice);
}

// Strokes are drawn straight from the layer rather than from the screen's cache, and the area is
// added to any clip the caller has set.
void InkEditor::renderPage(QPainter& painter, const QRectF& area) const {
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    paintPaperAndText(painter, area, false, false);
    painter.setRenderHint(QPainter::Antialiasing);
    InkCache::drawStrokes(painter, InkCache::strokesIn(ink_, area, {}), area);
    painter.restore();
}

// The parameter hides the scale() method, so the editor's zoom has no influence on the image.
void InkEditor::renderImage(QImage& image, qreal scale) const {
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintPaperAndText(painter, QRectF(0, 0, image.width() / scale, image.height() / scale), false,
                      false);
    // drawAll gets the image itself, and Qt allows only one active painter on a device, so this
    // one has to end first.
    painter.end();
    InkCache::drawAll(image, scale, ink_);
}

// In page units, and without the spare room for writing that relayout adds below the note.
QSizeF InkEditor::pageExtent() const {
    const qreal z = scale();
    const qreal bottom = std::max(textOrigin().y() + document_->size().height(), ink_.bottom());
    // A page wider than the editor is whole, so its text is never cut off.
    return {std::max<qreal>(viewport()->width() / z, pageWidth()), std::ceil(bottom)};
}

// --- input ------------------------------------------------------------------------------

InkTool* InkEditor::toolForMode() {
    // Any mode other than the two named here draws with the pen.
    switch (inkMode_) {
    case InkSelect:
        return &select_;
    case InkSpace:
        return &space_;
    default:
        return &pen_;
    }
}

void InkEditor::endGesture() {
    // gesture_ is emptied before cancel() runs, so a call back into the editor from there finds no
    // gesture to cancel again.
    if (gesture_)
        std::exchange(gesture_, nullptr)->cancel();
    textDrag_ = false;
}

bool InkEditor::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        auto* tablet = static_cast<QTabletEvent*>(event);
        if (!inkInput()) {
            tablet->ignore(); // arrives again as a mouse event, which selects text
            return false;
        }
        const QPointF page = toPage(tablet->position());
        const qreal pressure = tablet->pressure();
        if (event->type() == QEvent::TabletPress) {
            // If the release of an earlier press never arrived, that gesture is cancelled here
            // before a new one replaces it.
            endGesture();
            setFocus(Qt::MouseFocusReason);
            const bool eraser = tablet->pointerType() == QPointingDevice::PointerType::Eraser;
            // Set on each press, so the pen does not go on erasing after the stylus is turned
            // round. The eraser end erases in whatever mode is set.
            pen_.setErasing(eraser);
            gesture_ = eraser ? &pen_ : toolForMode();
            gesture_->press(page, pressure);
        } else if (gesture_ && event->type() == QEvent::TabletMove) {
            gesture_->move(page, pressure);
        } else if (gesture_) {
            std::exchange(gesture_, nullptr)->release();
        }
        // An ignored tablet event would come again as a mouse event, and the same movement would
        // be handled twice.
        tablet->accept();
        return true;
    }
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void InkEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    endGesture();
    restartCaret();
    if (inkInput()) {
        // Clears what an earlier press with the eraser end may have left set.
        pen_.setErasing(false);
        gesture_ = toolForMode();
        // A mouse reports no pressure, so its strokes are given full pressure.
        gesture_->press(toPage(event->position()), 1.0);
        return;
    }
    inkSelection_.clear();
    textDrag_ = true;
    text_.press(toPage(event->position()) - textOrigin(), event->modifiers() & Qt::ShiftModifier,
                false);
    viewport()->update();
    announceCaret();
}

void InkEditor::mouseMoveEvent(QMouseEvent* event) {
    if (gesture_) {
        gesture_->move(toPage(event->position()), 1.0);
    } else if (textDrag_) {
        text_.drag(toPage(event->position()) - textOrigin());
        ensureCaretVisible();
        viewport()->update();
    }
}

void InkEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (gesture_)
        std::exchange(gesture_, nullptr)->release();
    textDrag_ = false;
}

void InkEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second of two quick presses arrives as a double click. With ink input it has to count as
    // a normal press, or a stroke begun soon after another would be lost.
    if (inkInput() || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    text_.press(toPage(event->position()) - textOrigin(), false, true);
    viewport()->update();
    announceCaret();
}

void InkEditor::keyPressEvent(QKeyEvent* event) {
    restartCaret();
    // The editor's commands are matched before text_ gets the key. Delete and Backspace go to
    // clear() while strokes are selected, because text_ handles typed text only.
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, -1);
    } else if (!inkSelection_.empty() &&
               (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        clear();
    } else if (text_.keyPress(event, viewport()->height() / scale())) {
        inkSelection_.clear();
        ensureCaretVisible();
        viewport()->update();
    } else {
        // The base class decides about a key nobody used, so the event must not be accepted below.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void InkEditor::inputMethodEvent(QInputMethodEvent* event) {
    text_.inputMethod(event);
    ensureCaretVisible();
    viewport()->update();
    event->accept();
}

QVariant InkEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    const QVariant answer = text_.inputMethodQuery(query);
    // The caret rectangle is the one answer that is mapped from the text's units; the others go
    // back as text_ gives them.
    if (query != Qt::ImCursorRectangle)
        return answer;
    const QRectF caret = pageToViewport().mapRect(answer.toRectF().translated(textOrigin()));
    // Qt expects widget coordinates, and the viewport may be set in from the editor's corner.
    return caret.translated(viewport()->pos());
}

void InkEditor::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartCaret();
}

void InkEditor::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    caretTimer_.stop();
    // paintEvent draws the caret only with focus, so a repaint takes it away.
    viewport()->update();
}

void InkEditor::restartCaret() {
    caretOn_ = true;
    // The flash time covers one phase on and one off, so 1000 ms gives a timer of 500. With zero
    // or less the timer is not started.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        caretTimer_.start(flash / 2, this);
    viewport()->update();
}

void InkEditor::timerEvent(QTimerEvent* event) {
    if (event->timerId() != caretTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretOn_ = !caretOn_;
    // A blink repaints only the caret's strip, a unit wider on each side because the caret itself
    // is so narrow.
    updatePage(text_.cursorRect().translated(textOrigin()).adjusted(-1, 0, 1, 0));
}

} // namespace pf::ink
