/*
 * Drives a live ink editor with simulated key, mouse, tablet and input method events and with
 * direct calls, then checks the note it holds, its flags and the pixels it paints. Free helpers
 * build strokes and notes, pass bytes through stream callbacks, send input and measure grabbed
 * images. Before each test the fixture shows a new editor in a 400 by 300 pane and empties the
 * clipboard; afterwards the pane takes the editor down with it. Registration has to come first,
 * because the factory gives null until then. Loading content leaves the modified flag and the
 * history clear, so a test can load a note, act, and compare what content() returns.
 */
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkClipboard.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"
#include "tests/support/LogicalPixels.hpp"
#include "tests/support/Person.hpp"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPointingDevice>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>
#include <cmath>
#include <cstring>
#include <memory>

using namespace pf::ink;
using testing_support::logicalGrab;
using testing_support::person::lasso;

namespace {

/// Bytes behind a stream descriptor, handed out `chunk` bytes at a time.
struct MemoryStream {
    // The source for readMemory and the growing result of writeMemory.
    QByteArray bytes;
    // Read position, from 0 to the size of the bytes. Writing appends and leaves it alone.
    qsizetype at = 0;
    // The most that one read hands out. A small value makes the editor call back many times for
    // one note.
    qint32 chunk = 4096;
    quint32 failWith = 0; ///< returned by the callback instead of data when nonzero
};

// The cookie is the address of a MemoryStream. The end of the bytes is not an error: the call then
// returns 0 with a count of 0.
quint32 readMemory(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    auto* m = reinterpret_cast<MemoryStream*>(cookie);
    *done = 0;
    // The count is already zero here, so a failing call reports no bytes along with its error.
    if (m->failWith)
        return m->failWith;
    // The smallest of what is asked for, what a chunk allows and what is left. With 10 bytes and a
    // chunk of 7, reads of 4096 give 7, then 3, then 0.
    const qint32 n = qint32(std::min<qsizetype>({count, m->chunk, m->bytes.size() - m->at}));
    std::memcpy(buffer, m->bytes.constData() + m->at, size_t(n));
    m->at += n;
    *done = n;
    return 0;
}

// Takes the whole count in one call; chunk limits reads alone.
quint32 writeMemory(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    auto* m = reinterpret_cast<MemoryStream*>(cookie);
    *done = 0;
    if (m->failWith)
        return m->failWith;
    m->bytes.append(reinterpret_cast<const char*>(buffer), count);
    *done = count;
    return 0;
}

// The stream keeps just the address of m, so m must stay alive and in place for as long as the
// stream is used.
EditStream streamOf(MemoryStream& m, StreamCallback callback) {
    return EditStream{reinterpret_cast<quintptr>(&m), 0, callback};
}

// The note as the editor writes it. A failed write gives an empty array, so a comparison with real
// note bytes then fails instead of matching half a note.
QByteArray streamOutBytes(InkEditor* editor) {
    MemoryStream m;
    EditStream s = streamOf(m, writeMemory);
    if (!editor->streamOut(StreamFormatNote, s))
        return {};
    return m.bytes;
}

// A straight stroke of eleven evenly spaced points at full pressure, both ends included. line(100,
// 100, 140, 100) has its points 4 apart: x is 100, 104 and so on up to 140. The width is left at
// the default of Stroke.
Stroke line(float x0, float y0, float x1, float y1) {
    Stroke s;
    s.view = ViewDrawing;
    for (int i = 0; i <= 10; ++i)
        s.points.push_back({x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10, 1.0f});
    return s;
}

// A note that sets text, strokes, spacer, page style, view and zoom, so a setting lost on the way
// through a stream shows up in a comparison. The text has four paragraphs, and the spacer belongs
// to number 2, the empty one.
NoteContent sampleNote() {
    NoteContent note;
    note.text = QStringLiteral("Shopping\nmilk, bread\u00a0& tea\n\nend");
    note.strokes = {line(10, 10, 120, 40), line(30, 200, 30, 260)};
    // One stroke gets its own colour and one of its points a lighter pressure, so values mixed up
    // between strokes or points would not compare equal.
    note.strokes[1].color = 0xff2050c0;
    note.strokes[1].points[3].pressure = 0.4f;
    note.spacers = {{2, 36}};
    note.pageStyle = PageGridLines;
    note.view = ViewWriting;
    note.zoom = 150;
    return note;
}

// Presses, moves in equal steps and releases. The last move already lands on the end point. From
// (40, 60) to (240, 120) in 20 steps, each move goes 10 across and 3 down.
void drag(QWidget* viewport, QPoint from, QPoint to, int steps = 8) {
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(viewport, from + (to - from) * i / steps);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

// Sends one tablet event straight to the viewport, without the platform's own input path. A stroke
// takes a press, its moves and a release from the same device.
void sendTablet(QWidget* viewport, const QPointingDevice* device, QEvent::Type type, QPointF at,
                qreal pressure) {
    // The buttons still down after the event: none once the pen is released, the left one during a
    // press or move.
    const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, device, at, viewport->mapToGlobal(at), pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::LeftButton, held);
    QApplication::sendEvent(viewport, &event);
}

/// What `editor` shows once the tiles of its visible ink are all drawn: dense tiles are drawn on
/// the cache's threads and come back through the event loop.
QImage settledView(InkEditor* editor) {
    // Declared outside the loop below so that the last grab, the one made when no drawing was
    // pending, is what the function returns.
    QImage shown;
    // The grab comes first because painting is what asks for the tiles; only then does the
    // question whether any are still being drawn make sense. The lambda is needed because
    // QTRY_VERIFY leaves its function with a bare return on failure, which a function returning an
    // image does not allow.
    [&] { QTRY_VERIFY((shown = editor->viewport()->grab().toImage(), !editor->isDrawingInk())); }();
    return shown;
}

// Allows for slight shading: a channel may drop to 246 and still count as white.
bool isWhite(QRgb c) {
    return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
}

/// The first rows of the lines that cross the right half of the page (a third of it marked).
QList<int> ruledRows(const QImage& image) {
    // Holds the first row of a line alone, so the distance between two entries is the line spacing
    // whatever the thickness of the lines.
    QList<int> rows;
    bool lastMarked = false;
    for (int y = 0; y < image.height(); ++y) {
        int marked = 0;
        for (int x = image.width() / 2; x < image.width(); ++x)
            marked += !isWhite(image.pixel(x, y));
        // On a page 400 wide the right half has 200 columns, and a row counts as a line from 67
        // marked ones: 67 times 3 is 201. Short marks such as vertical grid lines stay below that.
        const bool line = marked * 3 >= image.width() / 2;
        if (line && (rows.isEmpty() || !lastMarked))
            rows << y;
        // Remembers whether this row was part of a line, so that a line two or more rows thick is
        // entered once.
        lastMarked = line;
    }
    return rows;
}

/// The leftmost column with ink or text within rows top..bottom; -1 when there is none.
int firstMarkedColumn(const QImage& image, int top, int bottom) {
    // Columns are the outer loop, so the first hit is the leftmost one. The row at bottom is not
    // looked at, and rows outside the image are cut off.
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
            if (!isWhite(image.pixel(x, y)))
                return x;
    return -1;
}

// The contrast ratio of two colours as accessibility guidelines define it (1 to 21).
double contrast(QColor a, QColor b) {
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            // Undoes the sRGB curve, because the weights below apply to linear light and not to
            // stored channel values.
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White and
    // black give 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour within `area` that stands out most from `paper`.
QColor strongestAgainst(const QImage& image, QRect area, QColor paper) {
    // Starts at the paper itself, whose contrast is 1. An area where nothing was painted returns
    // the paper and so fails the caller's minimum.
    QColor best = paper;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QColor c = image.pixelColor(x, y); contrast(c, paper) > contrast(best, paper))
                best = c;
    return best;
}

// Sets the window, button, base and text roles alone. Dark puts light grey text on a near black
// base, which would show on the page if the editor took its colours from the palette.
QPalette themePalette(bool dark) {
    QPalette p;
    const QColor window = dark ? QColor(45, 45, 45) : QColor(239, 239, 239);
    const QColor base = dark ? QColor(30, 30, 30) : Qt::white;
    const QColor text = dark ? QColor(220, 220, 220) : Qt::black;
    for (auto role : {QPalette::Window, QPalette::Button})
        p.setColor(role, window);
    p.setColor(QPalette::Base, base);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(role, text);
    return p;
}

} // namespace

// The slots ending in _data fill the rows for the test of the same name, which Qt runs once for
// each row with init and cleanup around it.
class EditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> pane_;
    // Owned by the pane as a child widget, so it is never deleted here.
    InkEditor* editor_ = nullptr;

    // Mouse and tablet events and grabs go to the viewport, whose coordinates start at the visible
    // page. Keys go to the editor itself.
    QWidget* page() const { return editor_->viewport(); }

private slots:
    // The order matters: the null result can be seen only before the registration, and the later
    // tests need the registration done.
    void initTestCase() {
        QVERIFY2(!InkEditor::create(nullptr), "no editor before the registration");
        InitRichInkDLL();
        QVERIFY(isInkEditorRegistered());
        // With compression on, Qt may merge tablet moves that come close together, and a pen
        // stroke would lose points.
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents));
    }

    void init() {
        pane_ = std::make_unique<QWidget>();
        pane_->resize(400, 300);
        editor_ = InkEditor::create(pane_.get());
        QVERIFY(editor_);
        editor_->setGeometry(pane_->rect());
        pane_->show();
        // The tests that grab pixels or measure the viewport need a window that has been laid out
        // and shown.
        QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
        // The clipboard outlives the editor, so what an earlier test copied would make canPaste()
        // true in a new one.
        QGuiApplication::clipboard()->clear();
    }

    // Deleting the pane deletes the editor too. The pointer is cleared afterwards so that it does
    // not dangle until the next init.
    void cleanup() {
        pane_.reset();
        editor_ = nullptr;
    }

    void newEditorIsEmptyAndUnmodified() {
        QCOMPARE(editor_->parentWidget(), pane_.get());
        QCOMPARE(editor_->objectName(), QStringLiteral("inkEditor"));
        QVERIFY(!editor_->accessibleName().isEmpty());
        QVERIFY(!editor_->isModified());
        QCOMPARE(editor_->textLength(), 0);
        QCOMPARE(editor_->text(50), QString());
        QCOMPARE(editor_->selection(), (InkEditor::TextSelection{0, 0}));
        QVERIFY(!editor_->canUndo());
        QVERIFY(!editor_->canRedo());
        QVERIFY(!editor_->canPaste());
        QCOMPARE(editor_->pageStyle(), int(PageNone));
        QCOMPARE(editor_->view(), int(ViewTyping));
        QCOMPARE(editor_->inkMode(), int(InkPen));
        QCOMPARE(editor_->zoom(), 100);
        QVERIFY(editor_->content().strokes.empty());
    }

    void settingsReadBack_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        for (int style : {0, 1, 2, 4, 8, 16, 32, 64})
            QTest::addRow("page style %d", style) << "style" << style << style;
        // A style that is none of the listed values is read back as it was set, while a zoom out
        // of range is moved to the nearest limit.
        QTest::newRow("page style unknown kept") << "style" << 3 << 3;
        for (int view : {0, 2, 3})
            QTest::addRow("view %d", view) << "view" << view << view;
        for (int mode : {0, 1, 2})
            QTest::addRow("ink mode %d", mode) << "mode" << mode << mode;
        QTest::newRow("zoom 75") << "zoom" << 75 << 75;
        QTest::newRow("zoom 120") << "zoom" << 120 << 120;
        QTest::newRow("zoom 300") << "zoom" << 300 << 300;
        QTest::newRow("zoom 0 held at minimum") << "zoom" << 0 << InkEditor::MinZoom;
        QTest::newRow("zoom negative held") << "zoom" << -40 << InkEditor::MinZoom;
        QTest::newRow("zoom huge held") << "zoom" << 1000000 << InkEditor::MaxZoom;
    }
    // One body serves the four settings: the row names the setter, and any name other than style,
    // view or mode means the zoom.
    void settingsReadBack() {
        QFETCH(QString, setting);
        QFETCH(int, value);
        QFETCH(int, expected);
        if (setting == "style") {
            editor_->setPageStyle(value);
            QCOMPARE(editor_->pageStyle(), expected);
        } else if (setting == "view") {
            editor_->setView(value);
            QCOMPARE(editor_->view(), expected);
        } else if (setting == "mode") {
            editor_->setInkMode(value);
            QCOMPARE(editor_->inkMode(), expected);
        } else {
            editor_->setZoom(value);
            QCOMPARE(editor_->zoom(), expected);
            QVERIFY(!page()->grab().isNull()); // paints at the held zoom
        }
    }

    void typedTextAndTextQueries() {
        QTest::keyClicks(editor_, "Call Bob");
        QTest::keyClick(editor_, Qt::Key_Return);
        QTest::keyClicks(editor_, "today");
        // Eight characters, one for the paragraph break and five more make 14.
        QCOMPARE(editor_->textLength(), 14);
        QCOMPARE(editor_->text(100), QStringLiteral("Call Bob\ntoday"));
        QCOMPARE(editor_->text(5), QStringLiteral("Call")); // the size counts a terminator
        QCOMPARE(editor_->text(1), QString());
        QCOMPARE(editor_->text(0), QString());
        // 15 is the smallest size that gives all 14 characters, since one place is counted for the
        // terminator.
        QCOMPARE(editor_->text(15), QStringLiteral("Call Bob\ntoday"));
        QVERIFY(editor_->isModified());
        QVERIFY(editor_->canUndo());
    }

    void keyboardSelectsAndEdits() {
        QTest::keyClicks(editor_, "abc def");
        QTest::keyClick(editor_, Qt::Key_Home);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(editor_, Qt::Key_Right, Qt::ShiftModifier);
        // Three steps with Shift held select "abc", so the "X" typed next replaces it and is not
        // put in front.
        QCOMPARE(editor_->selection(), (InkEditor::TextSelection{0, 3}));
        QTest::keyClicks(editor_, "X");
        QCOMPARE(editor_->text(100), QStringLiteral("X def"));
        QTest::keyClick(editor_, Qt::Key_End);
        QTest::keyClick(editor_, Qt::Key_Backspace);
        QCOMPARE(editor_->text(100), QStringLiteral("X de"));
        QTest::keyClick(editor_, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(editor_->selection(), (InkEditor::TextSelection{0, 4}));
    }

    void mouseSelectsTextInTypingView() {
        editor_->setContent({.text = QStringLiteral("hello world")});
        // Runs from the left edge to far right of the short text. In the typing view this has to
        // select all 11 characters and leave no stroke behind.
        drag(page(), QPoint(2, 10), QPoint(390, 10));
        QCOMPARE(editor_->selection(), (InkEditor::TextSelection{0, 11}));
        QVERIFY(editor_->content().strokes.empty());
        QVERIFY(!editor_->isModified());
    }

    void longLinesWrapToTheWidth() {
        // Turns the 200 letters into 20 groups of nine with a space after each, which gives the
        // layout places to break one long paragraph.
        editor_->setContent(
            {.text =
                 QString(200, QLatin1Char('w')).replace(QRegularExpression("(w{9})w"), "\\1 ")});
        // Read before the pane is narrowed: at the first size the text fits the height and there
        // is nothing to scroll.
        const int oneLine = editor_->verticalScrollBar()->maximum();
        pane_->resize(120, 300);
        editor_->setGeometry(pane_->rect());
        QTest::keyClick(editor_, Qt::Key_Home);
        QTest::keyClick(editor_, Qt::Key_Down);
        // The text has no line break of its own, so a caret that moves down and still stands
        // between 1 and 199 has moved to a wrapped line of the same paragraph.
        QVERIFY2(editor_->selection().start > 0, "Down moves to the next wrapped line");
        QVERIFY(editor_->selection().start < 200);
        QCOMPARE(oneLine, 0);
        QVERIFY(!editor_->isModified());
    }

    // Whatever the theme, the page keeps its paper and its dark text: both readable.
    void textAndInkStandOutFromThePageInEveryTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark theme") << true;
        QTest::newRow("light theme") << false;
    }
    void textAndInkStandOutFromThePageInEveryTheme() {
        QFETCH(bool, dark);
        editor_->setPalette(themePalette(dark));
        const QPalette desktop = QApplication::palette();
        // A failing check returns from the test at once. The guard puts the application's palette
        // back on that path too, so the later tests do not inherit it.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
        QApplication::setPalette(themePalette(dark));
        editor_->setContent({.text = QStringLiteral("MMMM"), .strokes = {line(40, 120, 200, 120)}});
        // From the window's own backing store, as the screen shows it: a widget's grab()
        // paints on another path, with a pen of its own. The offscreen platform's window grab
        // holds as many device pixels as the window has logical ones, so at a ratio of 2 only
        // its top left quarter: everything read lies within that.
        page()->repaint();
        const QImage image =
            testing_support::inLogicalPixels(pane_->screen()->grabWindow(pane_->winId()).toImage());
        // A spot clear of both: the text is searched above row 30, and the ink runs along row 120.
        const QColor paper = image.pixelColor(180, 60);
        QCOMPARE(paper, QColor(Qt::white));
        const QColor text = strongestAgainst(image, QRect(12, 0, 60, 30), paper); // not the caret
        // A band of 20 rows around the stroke at y 120, which runs from x 40 to x 200.
        const QColor ink = strongestAgainst(image, QRect(40, 110, 160, 20), paper);
        QVERIFY2(contrast(text, paper) >= 4.5, qPrintable(text.name()));
        QVERIFY2(contrast(ink, paper) >= 4.5, qPrintable(ink.name()));
    }

    // The text wraps at the note's page width: the editor's width changes nothing of its
    // layout, a narrower editor scrolls sideways, and only a width set on purpose is stored.
    void textWrapsAtThePageWidthWhateverTheEditorWidth() {
        QString words;
        for (int i = 0; i < 60; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        editor_->setContent({.text = words});
        QCOMPARE(editor_->pageWidth(), InkEditor::DefaultPageWidth);
        // Zero in the content means that no width is stored. The editor then works with the
        // default width but does not write it into the note.
        QCOMPARE(editor_->content().pageWidth, 0); // an old note stays as it was
        const qreal bottom = editor_->textBottom();
        // The widths lie on both sides of the default page width. The bottom of the text has to
        // stay put for each, and the horizontal bar has a range just when the page is wider than
        // the editor.
        for (int width : {150, 900, 400}) {
            editor_->resize(width, 300);
            QCOMPARE(editor_->textBottom(), bottom);
            QCOMPARE(editor_->horizontalScrollBar()->maximum() > 0,
                     width < InkEditor::DefaultPageWidth);
        }
        // Setting the width is an edit: the text wraps sooner and reaches further down, the note
        // counts as modified and the width is stored from now on.
        editor_->setPageWidth(300);
        QVERIFY(editor_->textBottom() > bottom);
        QVERIFY(editor_->isModified());
        QCOMPARE(editor_->content().pageWidth, 300);
        editor_->setPageWidth(5);
        // A width below the minimum is raised to it rather than refused.
        QCOMPARE(editor_->pageWidth(), InkEditor::MinPageWidth);
        editor_->fitPageWidthToView();
        QCOMPARE(editor_->pageWidth(), page()->width());
        NoteContent wide = editor_->content();
        wide.pageWidth = 1 << 30; // from a damaged note
        editor_->setContent(wide);
        // A stored width is limited on loading as well, here to the largest one the codec allows.
        QCOMPARE(editor_->pageWidth(), NoteCodec::kMaxPageWidth);
    }

    void setSelectionRanges_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedEnd");
        QTest::newRow("range") << 1 << 3 << 1 << 3;
        QTest::newRow("all") << 0 << -1 << 0 << 11;
        QTest::newRow("to the end") << 6 << -1 << 6 << 11;
        // The two ends may come in either order; the selection reports the smaller one first.
        QTest::newRow("reversed") << 5 << 2 << 2 << 5;
        QTest::newRow("past the end") << 4 << 100 << 4 << 11;
        QTest::newRow("caret only") << 7 << 7 << 7 << 7;
        // A start of -1 leaves a bare caret whatever the end is. An end of -1 stands for the end
        // of the text, as in the rows above.
        QTest::newRow("start -1 selects nothing") << -1 << 4 << 11 << 11;
    }
    void setSelectionRanges() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, expectedStart);
        QFETCH(int, expectedEnd);
        editor_->setContent({.text = QStringLiteral("hello world")});
        // Puts the caret at the end first, which is where the row with a start of -1 expects to
        // find it.
        editor_->setSelection(11, 11);
        editor_->setSelection(start, end);
        QCOMPARE(editor_->selection(), (InkEditor::TextSelection{expectedStart, expectedEnd}));
        QCOMPARE(editor_->hasInkSelection(), false);
        QVERIFY(!editor_->isModified());
    }

    void selectAllTakesInkAndClearEmptiesTheNote() {
        NoteContent note = sampleNote();
        editor_->setContent(note);
        editor_->setSelection(0, -1);
        // The range 0 to -1 covers the whole note, strokes included. A range of text on its own
        // leaves the ink unselected.
        QVERIFY(editor_->hasInkSelection());
        editor_->clear();
        QCOMPARE(editor_->textLength(), 0);
        QVERIFY(editor_->content().strokes.empty());
        QVERIFY(editor_->isModified());
        editor_->undo(); // one step brings text and ink back
        QCOMPARE(editor_->content().text, note.text);
        QCOMPARE(editor_->content().strokes, note.strokes);
    }

    void clearRemovesOnlyTheSelection() {
        editor_->setContent(
            {.text = QStringLiteral("hello world"), .strokes = {line(10, 100, 80, 100)}});
        editor_->clear(); // nothing selected: nothing happens
        QVERIFY(!editor_->isModified());
        // Covers "hello " with its space. The stroke is not part of a text range, so it survives
        // the clear.
        editor_->setSelection(0, 6);
        editor_->clear();
        QCOMPARE(editor_->text(100), QStringLiteral("world"));
        QCOMPARE(editor_->content().strokes.size(), size_t(1));
    }

    void modifiedFlagRules() {
        editor_->setContent(sampleNote());
        QVERIFY(!editor_->isModified());
        // Looking, moving around and viewing settings are not edits.
        editor_->setZoom(200);
        editor_->setView(ViewDrawing);
        editor_->setInkMode(InkSelect);
        editor_->setSelection(0, -1);
        editor_->copy();
        editor_->setGeometry(0, 0, 250, 180);
        QTest::keyClick(editor_, Qt::Key_Right);
        QVERIFY(!editor_->isModified());
        // None of the calls above may leave a step on the history either.
        QVERIFY(!editor_->canUndo());

        editor_->setView(ViewTyping);
        QTest::keyClicks(editor_, "x");
        QVERIFY(editor_->isModified());
        // Marks the present state as the saved one. The undo below moves away from that state, so
        // the flag comes back although text was only taken out.
        editor_->setModified(false);
        QVERIFY(!editor_->isModified());
        QVERIFY2(editor_->canUndo(), "clearing the flag keeps the history");
        editor_->undo();
        QVERIFY2(editor_->isModified(), "an undo is an edit too");
        editor_->setModified(false);
        // Follows a cleared flag, so the style alone must set it again.
        editor_->setPageStyle(PageYellowBackground);
        QVERIFY2(editor_->isModified(), "the page style is part of the note");
        editor_->setModified(true);
        QVERIFY(editor_->isModified());
    }

    void undoAndRedoBackToTheSavedStateClearTheFlag() {
        editor_->setView(ViewDrawing);
        QTest::keyClicks(editor_, "ab");
        QVERIFY(editor_->isModified());
        editor_->undo();
        // The two letters were merged into a single step, so one undo is enough to get back to the
        // start.
        QVERIFY2(!editor_->isModified(), "back to the loaded state");

        QTest::keyClicks(editor_, "ab");
        editor_->setModified(false);    // saved with "ab"
        QTest::keyClicks(editor_, "c"); // not merged into the saved step
        drag(page(), QPoint(50, 150), QPoint(200, 180));
        QVERIFY(editor_->isModified());
        // The history now holds "ab", "c" and the stroke, with the saved state after "ab". This
        // undo takes the stroke back and the next one the "c", which reaches the saved state.
        editor_->undo();
        QVERIFY(editor_->isModified());
        editor_->undo();
        QCOMPARE(editor_->text(10), QStringLiteral("ab"));
        QVERIFY(!editor_->isModified());
        // Takes back "ab" as well and so passes the saved state. One redo returns to it, and a
        // second one leaves it again on the other side.
        editor_->undo();
        QVERIFY2(editor_->isModified(), "below the saved state");
        editor_->redo();
        QVERIFY(!editor_->isModified());
        editor_->redo();
        QVERIFY(editor_->isModified());
        editor_->undo();
        QVERIFY(!editor_->isModified());

        // The page style is not on the history: undoing the typing does not undo it.
        editor_->setPageStyle(PageRuledLines);
        QTest::keyClicks(editor_, "d");
        // The text is back at the saved "ab", but the page still has ruled lines, so the flag has
        // to stay set.
        editor_->undo();
        QVERIFY2(editor_->isModified(), "the page style is still changed");

        // A new step below the saved state leaves it unreachable.
        editor_->setModified(false);
        // Goes back to the empty text. Typing "z" then drops the step that led to the saved "ab",
        // so no number of undos or redos can reach it, and the empty text counts as modified.
        editor_->undo();
        QTest::keyClicks(editor_, "z");
        editor_->undo();
        QVERIFY(editor_->isModified());
    }

    void undoRedoOverTypedAndDrawnEdits() {
        editor_->setView(ViewDrawing);
        // Keys type text in the drawing view too. The stroke drawn between the two bursts of
        // typing keeps them apart, so the history has three steps: "ab", the stroke and "c".
        QTest::keyClicks(editor_, "ab");
        drag(page(), QPoint(50, 150), QPoint(200, 180));
        QTest::keyClicks(editor_, "c");
        QCOMPARE(editor_->text(10), QStringLiteral("abc"));
        QCOMPARE(editor_->content().strokes.size(), size_t(1));

        editor_->undo();
        QCOMPARE(editor_->text(10), QStringLiteral("ab"));
        QCOMPARE(editor_->content().strokes.size(), size_t(1));
        editor_->undo();
        QCOMPARE(editor_->content().strokes.size(), size_t(0));
        QCOMPARE(editor_->text(10), QStringLiteral("ab"));
        editor_->undo();
        QCOMPARE(editor_->textLength(), 0);
        QVERIFY(!editor_->canUndo());
        QVERIFY(editor_->canRedo());

        // Steps come back in the order they were made: the text first, then the stroke.
        editor_->redo();
        editor_->redo();
        QCOMPARE(editor_->content().strokes.size(), size_t(1));
        QCOMPARE(editor_->text(10), QStringLiteral("ab"));
        editor_->redo();
        QCOMPARE(editor_->text(10), QStringLiteral("abc"));
        QVERIFY(!editor_->canRedo());
        // A new edit after an undo drops what could have been redone.
        editor_->undo();
        // The undone "c" could still be redone at this point. Drawing must drop it, or a redo
        // would apply to a note it was not made for.
        drag(page(), QPoint(50, 220), QPoint(90, 230));
        QVERIFY(!editor_->canRedo());
    }

    void penDrawsStrokes_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<float>("width");
        // The width depends on the view and not on the zoom: writing gives 2 and drawing gives 3
        // in page units, both at 200% and at 50%.
        QTest::newRow("writing") << int(ViewWriting) << 100 << 2.0f;
        QTest::newRow("drawing") << int(ViewDrawing) << 100 << 3.0f;
        QTest::newRow("drawing at 200%") << int(ViewDrawing) << 200 << 3.0f;
        QTest::newRow("writing at 50%") << int(ViewWriting) << 50 << 2.0f;
    }
    void penDrawsStrokes() {
        QFETCH(int, view);
        QFETCH(int, zoom);
        QFETCH(float, width);
        editor_->setView(view);
        editor_->setZoom(zoom);
        const QImage before = logicalGrab(page());
        // 20 moves are sent, and at least 10 points are asked for below, which leaves the editor
        // room to thin them out.
        drag(page(), QPoint(40, 60), QPoint(240, 120), 20);
        const NoteContent note = editor_->content();
        QCOMPARE(note.strokes.size(), size_t(1));
        const Stroke& s = note.strokes[0];
        QCOMPARE(s.view, view);
        QCOMPARE(s.width, width);
        QVERIFY(s.points.size() >= 10);
        // Points are stored in page units, so viewport positions are divided by the zoom. At 200%
        // the press at (40, 60) is stored as (20, 30), at 50% as (80, 120).
        const qreal z = zoom / 100.0;
        QCOMPARE(s.points.front().x, float(40 / z));
        QCOMPARE(s.points.front().y, float(60 / z));
        QCOMPARE(s.points.back().x, float(240 / z));
        QVERIFY(editor_->isModified());
        // The ink is on the screen along the line that was drawn.
        const QImage after = logicalGrab(page());
        // Halfway along the drag, at (40 + 240) / 2 and (60 + 120) / 2. The pixel is checked
        // before as well, so a mark that was already there cannot pass for ink.
        const QPoint middle(140, 90);
        QVERIFY(isWhite(before.pixel(middle)));
        QVERIFY(!isWhite(after.pixel(middle)));
    }

    void typingViewDrawsNoInk() {
        drag(page(), QPoint(40, 60), QPoint(240, 120));
        QVERIFY(editor_->content().strokes.empty());
        QVERIFY(!editor_->isModified());
    }

    void tabletPressureAndEraser() {
        const QPointingDevice pen(
            "pen", 901, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
        // The ink mode is never switched in this test; the pointer type of the device alone makes
        // the difference between drawing and wiping.
        const QPointingDevice eraser("eraser", 902, QInputDevice::DeviceType::Stylus,
                                     QPointingDevice::PointerType::Eraser,
                                     QInputDevice::Capability::Position, 1, 2);
        editor_->setView(ViewWriting);
        // The pressure climbs with x: the first point has 0.2, the move to 60 gives 0.4 and the
        // one to 150 gives 1. The release comes with 0 but must not replace that last value.
        sendTablet(page(), &pen, QEvent::TabletPress, {50, 50}, 0.2);
        for (int x = 60; x <= 150; x += 10)
            sendTablet(page(), &pen, QEvent::TabletMove, {qreal(x), 50}, x / 150.0);
        sendTablet(page(), &pen, QEvent::TabletRelease, {150, 50}, 0);
        drag(page(), QPoint(50, 200), QPoint(150, 200)); // a second stroke, by mouse
        NoteContent note = editor_->content();
        QCOMPARE(note.strokes.size(), size_t(2));
        QCOMPARE(note.strokes[0].points.front().pressure, 0.2f);
        QCOMPARE(note.strokes[0].points.back().pressure, 1.0f);

        // The eraser end wipes what it crosses and nothing else, as one undo step.
        sendTablet(page(), &eraser, QEvent::TabletPress, {100, 20}, 1);
        sendTablet(page(), &eraser, QEvent::TabletMove, {100, 45}, 1);
        // The pen stroke at y 50 lies between the previous sample at 45 and this one at 80, so it
        // is crossed here. The path ends far above the mouse stroke at y 200.
        sendTablet(page(), &eraser, QEvent::TabletMove, {100, 80}, 1);
        sendTablet(page(), &eraser, QEvent::TabletRelease, {100, 80}, 0);
        note = editor_->content();
        QCOMPARE(note.strokes.size(), size_t(1));
        // Tells which stroke is left: the mouse stroke started at y 200, the pen stroke at 50.
        QCOMPARE(note.strokes[0].points.front().y, 200.0f);
        editor_->undo();
        QCOMPARE(editor_->content().strokes.size(), size_t(2));
    }

    void selectModeMovesAndDeletesStrokes() {
        editor_->setContent({.strokes = {line(100, 100, 140, 100), line(300, 250, 340, 250)}});
        editor_->setView(ViewDrawing);
        editor_->setInkMode(InkSelect);
        // The loop spans x 80 to 160 and y 80 to 120, which encloses the first stroke and stays
        // away from the second.
        lasso(page(), QRect(80, 80, 80, 40));
        QVERIFY(editor_->hasInkSelection());
        QVERIFY(!editor_->isModified());

        // Starts on the selected stroke, so the drag moves it by 50 both ways and its first point
        // goes from (100, 100) to (150, 150). A drag from an empty spot would begin a new lasso.
        drag(page(), QPoint(120, 100), QPoint(170, 150));
        NoteContent note = editor_->content();
        QCOMPARE(note.strokes[0].points.front().x, 150.0f);
        QCOMPARE(note.strokes[0].points.front().y, 150.0f);
        QCOMPARE(note.strokes[1], line(300, 250, 340, 250));
        QVERIFY(editor_->isModified());
        editor_->undo();
        QCOMPARE(editor_->content().strokes[0], line(100, 100, 140, 100));

        // The moved-back stroke is still selected: Delete removes just it.
        QTest::keyClick(editor_, Qt::Key_Delete);
        QCOMPARE(editor_->content().strokes.size(), size_t(1));
        QCOMPARE(editor_->content().strokes[0], line(300, 250, 340, 250));
        // A lasso around nothing selects nothing.
        lasso(page(), QRect(10, 10, 30, 30));
        QVERIFY(!editor_->hasInkSelection());
    }

    void inkAndTextThroughTheClipboard() {
        editor_->setContent(
            {.text = QStringLiteral("note"), .strokes = {line(100, 100, 140, 100)}});
        editor_->setView(ViewDrawing);
        editor_->setInkMode(InkSelect);
        lasso(page(), QRect(80, 80, 80, 40));
        editor_->copy();
        QVERIFY(editor_->canPaste());
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(InkClipboard::MimeType));
        editor_->paste();
        NoteContent note = editor_->content();
        QCOMPARE(note.strokes.size(), size_t(2));
        // 100 plus an offset of 16. Without it the copy would lie exactly on the original and
        // could not be told from it.
        QCOMPARE(note.strokes[1].points.front().x, 116.0f); // set off from the original
        editor_->cut();                                     // the pasted copy is the selection now
        QCOMPARE(editor_->content().strokes.size(), size_t(1));
        editor_->paste(); // the original is in place, the copy goes where it was cut from
        QCOMPARE(editor_->content().strokes.size(), size_t(2));

        QGuiApplication::clipboard()->setText(QStringLiteral("Hi\r\nthere "));
        editor_->setSelection(0, 0);
        editor_->paste();
        // The CR LF in the clipboard becomes a single line break, and the text goes in at the
        // caret before "note".
        QCOMPARE(editor_->text(100), QStringLiteral("Hi\nthere note"));
        editor_->setSelection(0, 2);
        editor_->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hi"));
        // Copying text replaces the whole clipboard, so the ink copied earlier must not be left
        // there for a later paste.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(InkClipboard::MimeType));

        // Ink from elsewhere that is not ours pastes nothing.
        auto* junk = new QMimeData;
        junk->setData(InkClipboard::MimeType,
                      QByteArray("\x51\x4b\x43\x4c\0\0\0\1\xff\xff\xff\xff", 12));
        QGuiApplication::clipboard()->setMimeData(junk);
        editor_->paste();
        QCOMPARE(editor_->content().strokes.size(), size_t(2));
    }

    void spaceModeMovesWhatLiesBelow() {
        // The first stroke lies beside the first line of text, the second far below the place
        // where the drag will start.
        const Stroke above = line(200, 8, 260, 8);
        const Stroke below = line(200, 150, 260, 170);
        editor_->setContent({.text = QStringLiteral("one\ntwo\nthree"), .strokes = {above, below}});
        editor_->setView(ViewWriting);
        editor_->setInkMode(InkSpace);
        const qreal lineHeight = editor_->lineHeight();
        const int between = int(4 + lineHeight); // under the first line of text
        drag(page(), QPoint(100, between), QPoint(100, between + 40));
        NoteContent note = editor_->content();
        // The drag goes 40 down from between the first and second lines, so paragraph 1, "two",
        // gets a space of 40. The lower stroke moves from 150 to 190 with it, while the upper one
        // and the text itself stay as they were.
        QCOMPARE(note.spacers, (std::vector<Spacer>{{1, 40}}));
        QCOMPARE(note.strokes[0], above);
        QCOMPARE(note.strokes[1].points.front().y, 190.0f);
        QVERIFY(editor_->isModified());
        QCOMPARE(note.text, QStringLiteral("one\ntwo\nthree"));

        // Dragging up closes it again; an undo reopens text and ink space together.
        drag(page(), QPoint(100, between + 40), QPoint(100, between));
        note = editor_->content();
        QVERIFY(note.spacers.empty());
        QCOMPARE(note.strokes[1], below);
        // Both drags are steps of their own, and each holds the spacer and the stroke together.
        // The first undo brings back the space of 40, the second takes it away again.
        editor_->undo();
        note = editor_->content();
        QCOMPARE(note.spacers, (std::vector<Spacer>{{1, 40}}));
        QCOMPARE(note.strokes[1].points.front().y, 190.0f);
        editor_->undo();
        QVERIFY(editor_->content().spacers.empty());
        QCOMPARE(editor_->content().strokes[1], below);
    }

    void pageStylesArePainted_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("zoom");
        for (int zoom : {100, 250}) {
            for (int style : {0, 1, 2, 4, 8, 16, 32, 64})
                QTest::addRow("style %d at %d%%", style, zoom) << style << zoom;
        }
    }
    void pageStylesArePainted() {
        QFETCH(int, style);
        QFETCH(int, zoom);
        editor_->setPageStyle(style);
        editor_->setZoom(zoom);
        const QImage image = logicalGrab(page());
        // Near the right edge, away from text and margin. It is compared with white just for the
        // plain style, where no line can run through it.
        const QRgb paper = image.pixel(image.width() - 3, image.height() / 2 + 1);
        if (style == PageYellowBackground) {
            // Clear of the caret at the start of the text, which a fractional ratio spreads
            // over the logical pixel beside it.
            for (QPoint at : {QPoint(30, 5), QPoint(200, 150),
                              QPoint(image.width() - 10, image.height() - 10)}) {
                const QRgb c = image.pixel(at);
                // Yellow means strong red and green with clearly less blue; white would fail on
                // the blue limit.
                QVERIFY2(qRed(c) > 230 && qGreen(c) > 220 && qBlue(c) < 190, "yellow paper");
            }
            return;
        }
        const QList<int> rows = ruledRows(image);
        if (style == PageNone) {
            QVERIFY(rows.isEmpty());
            QVERIFY(isWhite(paper));
            return;
        }
        // Every lined style shows lines at the text's line spacing, scaled by the zoom.
        QVERIFY2(rows.size() >= 2, "lines across the page");
        const qreal spacing = editor_->lineHeight();
        // Measured between the last two lines found, far from whatever is at the top of the page.
        const int gap = rows[rows.size() - 1] - rows[rows.size() - 2];
        // Lines are drawn at whole pixels, so the gap between two of them may be off by one from
        // the exact spacing; the limit leaves a little more than that.
        QVERIFY2(std::abs(gap - spacing * zoom / 100) <= 1.5, qPrintable(QString::number(gap)));
        const bool leftMargin = style == PageLeftMargin || style == PageTopLeftMargin;
        // The margin line's column in pixels: 40 at 100% and 100 at 250%.
        const int marginX = int((44 - 4) * zoom / 100);
        const QRgb atMargin = image.pixel(marginX, image.height() - 2);
        // Compares both ways: the two margin styles must show red at this column, and the other
        // lined styles must not.
        QCOMPARE(qRed(atMargin) > 200 && qGreen(atMargin) < 160, leftMargin);
        if (style == PageGridLines) {
            // Two rows above the last horizontal line, so that whatever is marked there belongs to
            // vertical lines.
            const int freeRow = rows[rows.size() - 1] - 2;
            int marked = 0;
            for (int x = 0; x < image.width(); ++x)
                marked += !isWhite(image.pixel(x, freeRow));
            QVERIFY2(marked >= 3, "vertical grid lines");
        }
    }

    void zoomScalesTextAndInkTogether() {
        editor_->setContent({.text = QStringLiteral("M"), .strokes = {line(60, 100, 100, 100)}});
        const QImage at100 = logicalGrab(page());
        editor_->setZoom(200);
        const QImage at200 = logicalGrab(page());
        const int text100 = firstMarkedColumn(at100, 0, 30);
        const int ink100 = firstMarkedColumn(at100, 90, 110);
        // A missing mark gives -1. Ruling that out here keeps the comparisons below from passing
        // or failing on a column that does not exist.
        QVERIFY(text100 >= 0 && ink100 > text100);
        QVERIFY(std::abs(firstMarkedColumn(at200, 0, 60) - 2 * text100) <= 3);
        // The rows searched are doubled like the columns: the stroke at y 100 is at y 200 now.
        // Three pixels are allowed for softened edges.
        QVERIFY(std::abs(firstMarkedColumn(at200, 190, 210) - 2 * ink100) <= 3);
        QVERIFY(!editor_->isModified());
    }

    void scrolledInkMatchesAFreshPaint() {
        NoteContent note;
        // 40 slanted strokes, each starting 30 below the one before. The last ends at y 1195,
        // several times the height of the pane.
        for (int i = 0; i < 40; ++i)
            note.strokes.push_back(line(20 + i * 7, 30 * i, 300 - i * 3, 30 * i + 25));
        editor_->setContent(note);
        // The bar is kept visible here and in the fresh editor, so both viewports have the same
        // width and their images can be compared pixel by pixel.
        editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        page()->grab(); // fills the cache at the top
        QScrollBar* bar = editor_->verticalScrollBar();
        // Small steps, a large one, one backwards and one of 1000. The bar holds the sum within
        // its range, so the position is read back from it for the fresh editor.
        for (int step : {37, 37, 250, -120, 5, 1000}) {
            bar->setValue(bar->value() + step);
            // The reference for the comparison: it has no tiles left over from another scroll
            // position. It is deleted at the end of the round, before the pane that is its parent.
            std::unique_ptr<InkEditor> fresh(InkEditor::create(pane_.get()));
            fresh->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            fresh->setGeometry(editor_->geometry());
            fresh->setContent(note);
            fresh->verticalScrollBar()->setValue(bar->value());
            QCOMPARE(settledView(editor_), settledView(fresh.get()));
        }
        QVERIFY(bar->value() > 0);
    }

    void scrollBarFollowsTheNoteHeight() {
        QCOMPARE(editor_->verticalScrollBar()->maximum(), 0);
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QString::number(i);
        editor_->setContent({.text = lines.join('\n')});
        const int tall = editor_->verticalScrollBar()->maximum();
        QVERIFY(tall > 0);
        editor_->setZoom(200);
        // At twice the zoom the same lines take twice the height, so there must be more to scroll.
        QVERIFY(editor_->verticalScrollBar()->maximum() > tall);
        editor_->setContent({.strokes = {line(10, 2000, 50, 2000)}});
        QVERIFY2(editor_->verticalScrollBar()->maximum() > 0, "ink far down makes the page tall");
        // The caret is kept in sight while typing at the end of a long note.
        editor_->setContent({.text = lines.join('\n')});
        QTest::keyClick(editor_, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(editor_->verticalScrollBar()->value() > 0);
        // The rectangle is in viewport coordinates, so lying between 0 and the viewport's height
        // means that the caret is in view.
        const QRectF caret = editor_->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        QVERIFY(caret.top() >= 0 && caret.bottom() <= page()->height());
    }

    void inputMethodComposesAndCommits() {
        QInputMethodEvent preedit(QStringLiteral("にほ"), {});
        QApplication::sendEvent(editor_, &preedit);
        // Text still being composed is not part of the note: it adds no length and does not mark
        // the note as modified until it is committed.
        QCOMPARE(editor_->textLength(), 0);
        QVERIFY(!editor_->isModified());
        QVERIFY(editor_->inputMethodQuery(Qt::ImEnabled).toBool());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本"));
        QApplication::sendEvent(editor_, &commit);
        QCOMPARE(editor_->text(10), QStringLiteral("日本"));
        QVERIFY(editor_->isModified());
        // The caret stands behind the two committed characters; the composed ones have been
        // replaced, not added to.
        QCOMPARE(editor_->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
        QVERIFY(editor_->inputMethodQuery(Qt::ImCursorRectangle).toRectF().left() > 0);
    }

    void streamRoundTrip_data() {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one byte at a time") << 1;
        QTest::newRow("7 bytes") << 7;
        QTest::newRow("large reads") << 65536;
    }
    void streamRoundTrip() {
        QFETCH(int, chunk);
        const NoteContent note = sampleNote();
        editor_->setContent(note);
        const QByteArray bytes = streamOutBytes(editor_);
        // The strokes the editor holds sealed are written as the encoder writes plain ones.
        QCOMPARE(bytes, *NoteCodec::encode(note));

        // A child of the pane, so cleanup deletes it together with the first editor.
        auto* second = InkEditor::create(pane_.get());
        MemoryStream in{bytes, 0, chunk};
        EditStream s = streamOf(in, readMemory);
        QVERIFY(second->streamIn(StreamFormatNote, s));
        QCOMPARE(s.error, 0u);
        // The whole stream was consumed, whatever the size of the pieces.
        QCOMPARE(in.at, bytes.size());
        QCOMPARE(second->content(), note);
        QVERIFY(!second->isModified());
        QVERIFY(!second->canUndo());
        QCOMPARE(second->pageStyle(), note.pageStyle);
        QCOMPARE(second->zoom(), note.zoom);
        QCOMPARE(second->view(), note.view);
        QCOMPARE(second->text(100), note.text);
        // Writing the note again gives the same bytes, so loading and saving an unchanged note
        // does not alter it.
        QCOMPARE(streamOutBytes(second), bytes);
    }

    void streamInReplacesTheNoteAndClearsHistory() {
        editor_->setContent(sampleNote());
        const QByteArray bytes = streamOutBytes(editor_);
        editor_->setContent({});
        QTest::keyClicks(editor_, "scratch");
        MemoryStream in{bytes};
        EditStream s = streamOf(in, readMemory);
        QVERIFY(editor_->streamIn(StreamFormatNote, s));
        QCOMPARE(editor_->content(), sampleNote());
        QVERIFY(!editor_->isModified());
        QVERIFY(!editor_->canUndo());
        // An empty stream is an empty note.
        MemoryStream empty;
        EditStream e = streamOf(empty, readMemory);
        // A stream that ends at once succeeds and replaces the note loaded before it with an empty
        // one.
        QVERIFY(editor_->streamIn(StreamFormatNote, e));
        QCOMPARE(editor_->content(), NoteContent{});
    }

    // Failures come from three sides: flags the editor does not accept, an error from the
    // callback, and bytes that are not a whole, undamaged note.
    void streamFailuresSetTheErrorAndKeepTheNote_data() {
        QTest::addColumn<bool>("in");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<quint32>("callbackError");
        QTest::addColumn<QString>("bytes"); // what stream-in is offered
        const quint32 note = StreamFormatNote;
        QTest::newRow("in: other flags") << true << quint32(0x0001) << 0u << "note";
        QTest::newRow("in: text flags") << true << quint32(0x10801) << 0u << "note";
        QTest::newRow("in: callback fails") << true << note << 5u << "note";
        QTest::newRow("in: truncated note") << true << note << 0u << "truncated";
        QTest::newRow("in: damaged note") << true << note << 0u << "damaged";
        QTest::newRow("in: another program's file") << true << note << 0u << "foreign";
        QTest::newRow("out: other flags") << false << quint32(2) << 0u << "";
        QTest::newRow("out: callback fails") << false << note << 112u << "";
    }
    void streamFailuresSetTheErrorAndKeepTheNote() {
        QFETCH(bool, in);
        QFETCH(quint32, flags);
        QFETCH(quint32, callbackError);
        QFETCH(QString, bytes);
        const NoteContent note = sampleNote();
        editor_->setContent(note);
        MemoryStream m;
        if (in) {
            // Starts from a valid note, which the rows then cut by a third, change in one byte in
            // the middle or replace. The rows with bad flags or a failing callback offer it as it
            // is.
            m.bytes = streamOutBytes(editor_);
            if (bytes == "truncated")
                m.bytes.chop(m.bytes.size() / 3);
            else if (bytes == "damaged")
                m.bytes[m.bytes.size() / 2] = char(m.bytes[m.bytes.size() / 2] ^ 0x5a);
            else if (bytes == "foreign")
                m.bytes = QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
        }
        m.failWith = callbackError;
        EditStream s = streamOf(m, in ? readMemory : writeMemory);
        const bool ok = in ? editor_->streamIn(flags, s) : editor_->streamOut(flags, s);
        QVERIFY(!ok);
        QVERIFY(s.error != 0);
        // An error returned by the callback has to reach the caller unchanged. For the other
        // failures any value but zero will do.
        if (callbackError)
            QCOMPARE(s.error, callbackError);
        // A failed read must not leave a half loaded note behind: the content is still the one set
        // before the call.
        QCOMPARE(editor_->content(), note);
        QVERIFY(!editor_->isModified());
        if (!in)
            QVERIFY(m.bytes.isEmpty() || callbackError); // nothing written under a wrong format
    }

    void damagedContentIsHeldInBounds() {
        NoteContent note;
        note.text = QStringLiteral("a\nb");
        Stroke wild = line(0, 0, 10, 10);
        wild.points[2] = {std::numeric_limits<float>::quiet_NaN(), 3, 1};
        wild.points[3] = {1e30f, -1e30f, 7};
        wild.width = 1e9f;
        // The second stroke has no points and is dropped on loading.
        note.strokes = {wild, Stroke{}};
        // The text has paragraphs 0 and 1. Numbers 7 and -2 name none of them, a height of -5 is
        // negative and the last one is infinite, so no spacer is left.
        note.spacers = {{7, 30}, {1, -5}, {-2, 10}, {0, std::numeric_limits<float>::infinity()}};
        note.zoom = 0;
        editor_->setContent(note);
        QCOMPARE(editor_->zoom(), InkEditor::MinZoom);
        const NoteContent held = editor_->content();
        QCOMPARE(held.strokes.size(), size_t(1));
        // Of the eleven points, the one that is not a number goes. The far away one stays, which
        // leaves ten.
        QCOMPARE(held.strokes[0].points.size(), size_t(10));
        QVERIFY(held.strokes[0].width <= 200);
        QVERIFY(held.spacers.empty());
        QVERIFY(!page()->grab().isNull());
        editor_->setSelection(0, -1);
        editor_->clear();
        QVERIFY(editor_->content().strokes.empty());
    }

    void valuesHeldInBoundsAreWrittenBackAsRead() {
        NoteContent note;
        note.text = QStringLiteral("a\nb");
        Stroke far = line(0, 0, 10, 10);
        far.points[3] = {1e30f, -1e30f, 7};
        far.width = 1e9f;
        note.strokes = {far, line(5, 5, 20, 20)};
        note.spacers = {{0, 1e9f}, {1, 40}};
        note.zoom = 5000;
        editor_->setContent(note);
        QCOMPARE(editor_->zoom(), InkEditor::MaxZoom);
        // The editor works with the limited zoom but content() still gives 5000, and the huge
        // coordinates, width and spacer come back too. Opening and saving a note must not change
        // values that were merely out of range.
        QCOMPARE(editor_->content(), note);

        // What is edited afterwards is written as the editor holds it.
        editor_->setZoom(200);
        editor_->setSelection(0, -1);
        editor_->clear();
        const NoteContent edited = editor_->content();
        // Once the zoom has been set, the new value is written and the 5000 from the loaded note
        // is forgotten.
        QCOMPARE(edited.zoom, 200);
        QVERIFY(edited.strokes.empty());
    }

    // The editor holds paragraphs and characters: the breaks other than LF become LF, as the
    // note format's documentation says; every other character stays.
    void textComesBackAsDocumented_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
        // The pair counts as one break, so no empty paragraph appears between the lines.
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n") << QStringLiteral("a\nb\n");
        QTest::newRow("paragraph separator")
            << QStringLiteral("a\u2029b") << QStringLiteral("a\nb");
        // Stays as it is, because it breaks a line within a paragraph and does not end the
        // paragraph.
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\u2028b");
        QTest::newRow("tab, no-break space, BOM")
            << QStringLiteral("\ufeffa\tb\u00a0c") << QStringLiteral("\ufeffa\tb\u00a0c");
    }
    void textComesBackAsDocumented() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        editor_->setContent({.text = text});
        QCOMPARE(editor_->content().text, kept);
    }

    void spaceOnEveryLineOpensAndKeepsItsContent() {
        // 85 lines with the most space a line may have: the layout once hung on such a page.
        NoteContent note;
        note.text = QString(84, QLatin1Char('\n'));
        // 84 line breaks make 85 paragraphs, numbered 0 to 84, and each of them gets a spacer.
        for (int i = 0; i < 85; ++i)
            note.spacers.push_back({i, 100000});
        editor_->setContent(note);
        QVERIFY(!page()->grab().isNull());
        QVERIFY(editor_->verticalScrollBar()->maximum() > 0);
        QCOMPARE(editor_->content(), note);
    }

    void longRunsAreHeldInPiecesAndReadBackWhole() {
        // A megabyte without a break opportunity, between ordinary paragraphs.
        const QString run = QString(1 << 20, QLatin1Char('x')) + QStringLiteral("\u00e9\u0301");
        NoteContent note;
        note.text = QStringLiteral("first\n") + run + QStringLiteral("\nlast");
        // Spacers count the paragraphs of the note: 1 is the long run and 2 is "last". The pieces
        // in which the run is held must not shift these numbers.
        note.spacers = {{1, 30}, {2, 20}};
        editor_->setContent(note);
        QVERIFY(!page()->grab().isNull());
        QCOMPARE(editor_->content(), note);

        // Enter inside a piece starts a paragraph; the pieces around it stay one paragraph each.
        editor_->setSelection(6 + 5000, 6 + 5000);
        QTest::keyClick(editor_, Qt::Key_Return);
        QString split = editor_->content().text;
        // The two breaks the note had and the one from Enter. More would mean that the ends of
        // pieces leak into the text.
        QCOMPARE(split.count(QLatin1Char('\n')), 3);
        // The search starts behind the break after "first", which stands at index 5, so it finds
        // the new one.
        const qsizetype enter = split.indexOf(QLatin1Char('\n'), 6);
        // The caret was set at 5006 in the editor's positions, but the break is expected between
        // 4001 and 5000 in the note's text. Inside a long run the two counts are not the same.
        QVERIFY(enter > 4000 && enter <= 5000);
        // Taking the new break out gives the old text back, so Enter added that one character and
        // lost nothing around it.
        QCOMPARE(split.remove(enter, 1), note.text);
        editor_->undo();
        QCOMPARE(editor_->content().text, note.text);
    }
};

// Starts a QApplication before the tests run, which widgets and the clipboard need.
QTEST_MAIN(EditorTest)
#include "editor_test.moc"
