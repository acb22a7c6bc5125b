// Pen up, undo, redo and the erasing of one stroke, each with the repaint it causes, on an
// empty note and on one with 1,000,000 strokes: the edit must cost the same on both. The
// "ratio" counter is the figure over the empty note's of the same run.
#include "bench/ApplicationMain.hpp"
#include "bench/EditorPanes.hpp"
#include "bench/Timing.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QApplication>
#include <QPointingDevice>
#include <QRandomGenerator>
#include <QTabletEvent>
#include <benchmark/benchmark.h>

using namespace pf::ink;

namespace {

using bench::Clock;
using bench::seconds;

constexpr int PageWidth = 800;
constexpr int PageHeight = 600;
// The strokes spread down a long page, so the visible part holds about as much ink as a
// full screen of handwriting.
constexpr float NoteHeight = 100000;

enum Edit { PenUp, Undo, Redo, Erase };

NoteContent manyStrokes(int count) {
    NoteContent note;
    note.view = ViewDrawing;
    QRandomGenerator random(3);
    note.strokes.resize(std::size_t(count));
    for (Stroke& s : note.strokes) {
        const float x = float(random.bounded(PageWidth - 20)) + 10;
        const float y = float(random.bounded(double(NoteHeight)));
        s.points = {{x, y, 1}, {x + 4, y + 3, 1}, {x + 8, y + 1, 1}, {x + 12, y + 4, 1}};
    }
    return note;
}

// One pane per note size, so the first paint of a million strokes stays outside the figures.
bench::EditorPanes panes({PageWidth, PageHeight}, manyStrokes);

void eraser(QWidget* page, QEvent::Type type, QPointF at) {
    static const QPointingDevice device("eraser", 902, QInputDevice::DeviceType::Stylus,
                                        QPointingDevice::PointerType::Eraser,
                                        QInputDevice::Capability::Position, 1, 2);
    const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, &device, at, page->mapToGlobal(at), 1, 0, 0, 0, 0, 0, Qt::NoModifier,
                       Qt::LeftButton, held);
    QApplication::sendEvent(page, &event);
}

// Draws a short stroke at `at`, all but the lifting of the pen.
void drawUpToRelease(QWidget* page, QPointF at) {
    bench::sendMouse(page, QEvent::MouseButtonPress, at);
    for (int i = 1; i <= 20; ++i)
        bench::sendMouse(page, QEvent::MouseMove, at + QPointF(i * 1.5, (i % 5) * 1.0));
}

double timeEdit(InkEditor* editor, Edit edit, int round) {
    QWidget* page = editor->viewport();
    const QPointF at(100 + (round * 37) % 600, 100 + (round * 53) % 400);
    drawUpToRelease(page, at);
    bench::settle(editor);
    Clock::time_point t0{}, t1{};
    if (edit == PenUp) {
        t0 = Clock::now();
        bench::sendMouse(page, QEvent::MouseButtonRelease, at + QPointF(30, 0));
        QApplication::processEvents();
        t1 = Clock::now();
    } else {
        bench::sendMouse(page, QEvent::MouseButtonRelease, at + QPointF(30, 0));
        bench::settle(editor);
        if (edit == Redo) {
            editor->undo();
            bench::settle(editor);
        }
        t0 = Clock::now();
        if (edit == Undo) {
            editor->undo();
        } else if (edit == Redo) {
            editor->redo();
        } else {
            eraser(page, QEvent::TabletPress, at + QPointF(15, 2));
            eraser(page, QEvent::TabletRelease, at + QPointF(15, 2));
        }
        QApplication::processEvents();
        t1 = Clock::now();
    }
    bench::settle(editor);
    // The note goes back to its size: the new stroke is taken away again.
    if (edit == Undo)
        editor->redo();
    editor->undo();
    if (edit == Erase)
        editor->undo();
    bench::settle(editor);
    return seconds(t1 - t0);
}

void BM_Edit(benchmark::State& state) {
    const auto edit = Edit(state.range(0));
    InkEditor* empty = panes.editorFor(0);
    InkEditor* full = panes.editorFor(1000000);
    double onFull = 0, onEmpty = 0;
    int round = 0;
    for (auto _ : state) {
        const double t = timeEdit(full, edit, round);
        onEmpty += timeEdit(empty, edit, round++);
        onFull += t;
        state.SetIterationTime(t);
    }
    bench::reportAgainstBaseline(state, "full", onFull, "empty", onEmpty);
}

BENCHMARK(BM_Edit)
    ->ArgName("edit")
    ->DenseRange(PenUp, Erase)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runInApplication(argc, argv, InitRichInkDLL, [] { panes.clear(); });
}
