// Pen up, undo, redo and the erasing of one stroke, each with the repaint it causes, on an
// empty note and on one with 1,000,000 strokes: the edit must cost the same on both. The
// "vs_empty" counter is the figure over the empty note's of the same run.
#include "bench/Timing.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QRandomGenerator>
#include <QTabletEvent>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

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

struct Fixture {
    QWidget pane;
    InkEditor* editor = nullptr;
};

// Emptied before the application goes, which its widgets need.
std::map<int, std::unique_ptr<Fixture>> fixtures;

Fixture& fixtureFor(int strokes) {
    auto& f = fixtures[strokes];
    if (!f) {
        f = std::make_unique<Fixture>();
        f->pane.resize(PageWidth, PageHeight);
        f->editor = InkEditor::create(&f->pane);
        f->editor->setGeometry(f->pane.rect());
        f->editor->setContent(manyStrokes(strokes));
        f->editor->setView(ViewDrawing);
        f->pane.show();
        QApplication::processEvents();
        while (f->editor->isDrawingInk())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return *f;
}

void mouse(QWidget* page, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, page->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(page, &event);
}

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
    mouse(page, QEvent::MouseButtonPress, at);
    for (int i = 1; i <= 20; ++i)
        mouse(page, QEvent::MouseMove, at + QPointF(i * 1.5, (i % 5) * 1.0));
}

// Lets the repaints of the last edit finish outside the measured time.
void settle(InkEditor* editor) {
    QApplication::processEvents();
    while (editor->isDrawingInk())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double timeEdit(InkEditor* editor, Edit edit, int round) {
    QWidget* page = editor->viewport();
    const QPointF at(100 + (round * 37) % 600, 100 + (round * 53) % 400);
    drawUpToRelease(page, at);
    settle(editor);
    Clock::time_point t0{}, t1{};
    if (edit == PenUp) {
        t0 = Clock::now();
        mouse(page, QEvent::MouseButtonRelease, at + QPointF(30, 0));
        QApplication::processEvents();
        t1 = Clock::now();
    } else {
        mouse(page, QEvent::MouseButtonRelease, at + QPointF(30, 0));
        settle(editor);
        if (edit == Redo) {
            editor->undo();
            settle(editor);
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
    settle(editor);
    // The note goes back to its size: the new stroke is taken away again.
    if (edit == Undo)
        editor->redo();
    editor->undo();
    if (edit == Erase)
        editor->undo();
    settle(editor);
    return seconds(t1 - t0);
}

void BM_Edit(benchmark::State& state) {
    const auto edit = Edit(state.range(0));
    InkEditor* empty = fixtureFor(0).editor;
    InkEditor* full = fixtureFor(1000000).editor;
    double onFull = 0, onEmpty = 0;
    int round = 0;
    for (auto _ : state) {
        const double t = timeEdit(full, edit, round);
        onEmpty += timeEdit(empty, edit, round++);
        onFull += t;
        state.SetIterationTime(t);
    }
    const auto n = double(state.iterations());
    state.counters["full_ms"] = onFull / n * 1e3;
    state.counters["empty_ms"] = onEmpty / n * 1e3;
    state.counters["vs_empty"] = onFull / onEmpty;
}

BENCHMARK(BM_Edit)
    ->ArgName("edit")
    ->DenseRange(PenUp, Erase)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitRichInkDLL();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    return 0;
}
