// Ink stays with what it marks: a circle drawn around a word still holds the word's glyphs
// after the window is made narrower and wider.
#include "notepane/CNotesPreview.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tests/support/LogicalPixels.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QScrollBar>
#include <QTest>
#include <QtMath>

using pf::ink::InkEditor;
using testing_support::RunningApp;
using namespace testing_support::person;

namespace {

const QString Root = QStringLiteral("\\My Documents");
// Long enough that "target" stands on the second line of a 480-unit page.
const QString Text = QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india "
                                    "juliet kilo target lima mike november oscar papa quebec "
                                    "romeo sierra tango uniform victor whiskey xray yankee zulu");

// The viewport rectangle that holds every glyph of the word at `start`, `length` long.
QRect glyphsOf(const InkEditor& editor, int start, int length) {
    QRect box;
    for (int i = start; i < start + length; ++i)
        box |= editor.characterRect(i);
    return box;
}

// The bounds of a stroke in viewport coordinates.
QRectF inViewport(const InkEditor& editor, const pf::ink::Stroke& stroke) {
    QRectF box;
    for (const auto& p : stroke.points)
        box |= QRectF(p.x, p.y, 0.01, 0.01);
    const qreal z = editor.zoom() / 100.0;
    return QRectF(box.topLeft() * z, box.size() * z)
        .translated(-editor.horizontalScrollBar()->value(), -editor.verticalScrollBar()->value());
}

// How many pixels of `area` are dark: the glyphs drawn there (the circle passes outside it).
int darkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

} // namespace

class InkStaysEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void aCircleAroundAWordStillHoldsItAfterTheWindowIsResized() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        pf::ink::NoteContent note;
        note.text = Text;
        note.view = pf::ink::ViewDrawing;
        device.writeFile(Root + "\\Words.pwi", *pf::ink::NoteCodec::encode(note));
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowExposed(app.frame()));
        app.frame()->resize(560, 700);
        pf::TreeControl& tree = app.treeControl();
        tap(tree, itemNamed(tree, "Words.pwi"));
        InkEditor* editor = app.frame()->notePane()->Editor();
        QTRY_VERIFY(editor->viewport()->width() > 480);

        const int start = int(Text.indexOf(QStringLiteral("target")));
        const QRect word = glyphsOf(*editor, start, 6);
        QVERIFY(word.top() > editor->characterRect(0).bottom()); // on the second line

        // A circle around the word, drawn with the mouse in drawing view.
        QWidget* page = editor->viewport();
        const QPointF centre = word.center();
        const qreal rx = word.width() / 2.0 + 14, ry = word.height() / 2.0 + 10;
        const auto onCircle = [&](int i) {
            const qreal a = 2 * M_PI * i / 32;
            return QPoint(int(centre.x() + rx * qCos(a)), int(centre.y() + ry * qSin(a)));
        };
        QTest::mousePress(page, Qt::LeftButton, {}, onCircle(0));
        for (int i = 1; i <= 32; ++i)
            QTest::mouseMove(page, onCircle(i));
        QTest::mouseRelease(page, Qt::LeftButton, {}, onCircle(32));
        QCOMPARE(editor->content().strokes.size(), size_t(1));
        const pf::ink::Stroke circle = editor->content().strokes.front();
        QVERIFY(inViewport(*editor, circle).contains(word));
        const int glyphs = darkPixels(testing_support::logicalGrab(page), word);
        QVERIFY(glyphs > 20);

        for (int width : {300, 1100, 420}) {
            app.frame()->resize(width, 700);
            QTRY_COMPARE(app.frame()->width(), width);
            const QRect now = glyphsOf(*editor, start, 6);
            QVERIFY2(inViewport(*editor, circle).contains(now),
                     qPrintable(QStringLiteral("at %1 pixels wide").arg(width)));
            QCOMPARE(now.size(), word.size());
            if (page->rect().contains(now)) // the same glyphs are drawn there
                QCOMPARE(darkPixels(testing_support::logicalGrab(page), now), glyphs);
        }
        prompts.answerMessage(pf::IdNo); // the drawn note, at the close
    }
};

QTEST_MAIN(InkStaysEndToEndTest)
#include "ink_stays_e2e_test.moc"
