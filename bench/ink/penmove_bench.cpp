// The cost of one pen-move event (event handling and the repaint it causes) while a note
// of 0 or 1,000,000 points lies on the visible page: it must not grow with the note.
#include "bench/DenseNote.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <memory>

using namespace pf::ink;

namespace {

constexpr int PageWidth = 800;
constexpr int PageHeight = 600;
// A stroke is lifted and undone after this many moves, so the live stroke stays short
// and the note keeps its size.
constexpr int MovesPerStroke = 200;

void send(QWidget* viewport, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

QPointF pathAt(int i) {
    // Small loops drifting across the page, as handwriting goes; a lifted stroke covers
    // little of the page, so undoing it between rounds redraws little.
    const double t = i * 0.3;
    const int stroke = i / MovesPerStroke;
    return {100 + (stroke * 37) % 600 + std::cos(t) * 12 + (i % MovesPerStroke) * 0.2,
            100 + (stroke * 53) % 400 + std::sin(t) * 12};
}

/// One pane with its editor and note per note size, built once: the first paint of a
/// million points fills the ink cache, which is not what is measured.
struct Fixture {
    QWidget pane;
    InkEditor* editor = nullptr;
};

// Emptied before the application goes, which its widgets need.
std::map<int, std::unique_ptr<Fixture>> fixtures;

Fixture& fixtureFor(int points) {
    auto& f = fixtures[points];
    if (!f) {
        f = std::make_unique<Fixture>();
        f->pane.resize(PageWidth, PageHeight);
        f->editor = InkEditor::create(&f->pane);
        f->editor->setGeometry(f->pane.rect());
        f->editor->setContent(bench::denseNote(points, PageWidth, PageHeight));
        f->editor->setView(ViewDrawing);
        f->pane.show();
        QApplication::processEvents();
        while (f->editor->isDrawingInk())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return *f;
}

void BM_PenMove(benchmark::State& state) {
    InkEditor* editor = fixtureFor(int(state.range(0))).editor;
    QWidget* page = editor->viewport();

    int i = 0;
    send(page, QEvent::MouseButtonPress, pathAt(i));
    QApplication::processEvents();
    for (auto _ : state) {
        send(page, QEvent::MouseMove, pathAt(++i));
        QApplication::processEvents(); // paints the region the move changed
        if (i % MovesPerStroke == 0) {
            state.PauseTiming();
            send(page, QEvent::MouseButtonRelease, pathAt(i));
            editor->undo();
            send(page, QEvent::MouseButtonPress, pathAt(i));
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    send(page, QEvent::MouseButtonRelease, pathAt(i));
    editor->undo();
    state.counters["note_points"] = double(state.range(0));
}
BENCHMARK(BM_PenMove)->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);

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
