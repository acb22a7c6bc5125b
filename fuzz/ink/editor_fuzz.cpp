// Opening arbitrary notes in the editor: every note the reader accepts must open and paint
// within the run's per-input timeout (-timeout=), and come back from the editor as a note the
// writer can write. Slow layouts (space across the layout's page border, long runs without a
// break) showed up as hangs here.
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"

#include <QApplication>
#include <cstdlib>
#include <memory>

using namespace pf::ink;

namespace {

QWidget* pane() {
    static QWidget* widget = [] {
        auto* w = new QWidget;
        w->resize(240, 320);
        return w;
    }();
    return widget;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv); // lives as long as the process
    InitRichInkDLL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<NoteContent> note =
        NoteCodec::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!note)
        return 0;
    std::unique_ptr<InkEditor> editor(InkEditor::create(pane()));
    editor->setGeometry(pane()->rect());
    editor->setContent(*note);
    if (editor->viewport()->grab().isNull() || !NoteCodec::encode(editor->content()))
        std::abort();
    return 0;
}
