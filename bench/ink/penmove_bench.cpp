// The cost of one pen-move event (event handling and the repaint it causes) while a note
// of 0 or 1,000,000 points lies on the visible page: it must not grow with the note.
#include "bench/ApplicationMain.hpp"
#include "bench/DenseNote.hpp"
#include "bench/EditorPanes.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace pf::ink;

namespace {

constexpr int PageWidth = 800;
constexpr int PageHeight = 600;
// A stroke is lifted and undone after this many moves, so the live stroke stays short
// and the note keeps its size.
constexpr int MovesPerStroke = 200;

QPointF pathAt(int i) {
    // Small loops drifting across the page, as handwriting goes; a lifted stroke covers
    // little of the page, so undoing it between rounds redraws little.
    const double t = i * 0.3;
    const int stroke = i / MovesPerStroke;
    return {100 + (stroke * 37) % 600 + std::cos(t) * 12 + (i % MovesPerStroke) * 0.2,
            100 + (stroke * 53) % 400 + std::sin(t) * 12};
}

// One pane per note size, so the first paint of a million points stays outside the figures.
bench::EditorPanes panes({PageWidth, PageHeight}, [](int points) {
    return bench::denseNote(points, PageWidth, PageHeight);
});

void BM_PenMove(benchmark::State& state) {
    InkEditor* editor = panes.editorFor(int(state.range(0)));
    QWidget* page = editor->viewport();

    int i = 0;
    bench::sendMouse(page, QEvent::MouseButtonPress, pathAt(i));
    QApplication::processEvents();
    for (auto _ : state) {
        bench::sendMouse(page, QEvent::MouseMove, pathAt(++i));
        QApplication::processEvents(); // paints the region the move changed
        if (i % MovesPerStroke == 0) {
            state.PauseTiming();
            bench::sendMouse(page, QEvent::MouseButtonRelease, pathAt(i));
            editor->undo();
            bench::sendMouse(page, QEvent::MouseButtonPress, pathAt(i));
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    bench::sendMouse(page, QEvent::MouseButtonRelease, pathAt(i));
    editor->undo();
    state.counters["note_points"] = double(state.range(0));
}
BENCHMARK(BM_PenMove)->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runInApplication(argc, argv, InitRichInkDLL, [] { panes.clear(); });
}
