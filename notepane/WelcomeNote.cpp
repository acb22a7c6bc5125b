/*
 * Creates the first note, text and drawing, when its file is missing, and makes it the active note
 * if none is set. The content goes through an editor without a window of its own to be laid out
 * and then written like any other note. An existing file is left as it is, but the preference is
 * still checked.
 */
#include "notepane/WelcomeNote.hpp"

#include "model/IsNote.hpp"
#include "model/Preferences.hpp"
#include "notepane/NoteFile.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/ink/InkRegistration.hpp"
#include "platform/storage/Storage.hpp"

#include <QtMath>
#include <cmath>
#include <memory>

using namespace pf::ink;

const QString WelcomeNote::Path = QStringLiteral("\\My Documents\\Welcome") + NoteExtension;

namespace {

Stroke strokeThrough(InkPoints points, std::uint32_t color, std::int32_t view) {
    Stroke stroke;
    stroke.points = std::move(points);
    stroke.color = color;
    stroke.view = view;
    return stroke;
}

// A hand-drawn look: a wavy underline below the first line, and a small spiral below the
// text, whose end is at `textBottom`.
std::vector<Stroke> welcomeInk(qreal textBottom) {
    InkPoints wave;
    // 61 points, x running from 6 to 156 and y staying within 1.5 of 22.
    for (int i = 0; i <= 60; ++i)
        wave.push_back({6.0f + i * 2.5f, 22.0f + 1.5f * float(qSin(i / 3.0)), 1.0f});
    InkPoints spiral;
    // The spiral's largest reach, at the last step: 2.2 * 80 / 6 is about 29.3.
    const double radius = 2.2 * 80 / 6.0;
    // Adding the radius keeps the whole spiral at least 16 below the text: a bottom of 120.4
    // rounds up to 121 and puts the centre near 166.3.
    const double centreY = std::ceil(textBottom) + 16 + radius;
    for (int i = 0; i <= 80; ++i) {
        const double a = i / 6.0;
        spiral.push_back({float(300 + 2.2 * a * qCos(a)), float(centreY + 2.2 * a * qSin(a)),
                          float(0.5 + i / 160.0)});
    }
    return {strokeThrough(std::move(wave), 0xff2050c0, ViewWriting),
            strokeThrough(std::move(spiral), 0xffc03030, ViewDrawing)};
}

NoteContent welcomeContent() {
    NoteContent note;
    note.text = QStringLiteral(
        "Welcome to Quillery\n"
        "Type here: this note is in Typing View.\n"
        "To write by hand or draw, tap the pen button, choose Writing View or Drawing View, "
        "then write with the pen or the mouse.\n"
        "Style gives the page lines, Zoom makes it larger, Erase clears it.\n"
        "To make a note, select a folder in the tree below and tap the yellow note button.\n"
        "A note is saved when you leave it for another.");
    note.pageStyle = PageRuledLines;
    note.view = ViewTyping;
    note.zoom = 100;
    note.pageWidth = InkEditor::DefaultPageWidth;
    return note;
}

} // namespace

bool WelcomeNote::install() {
    if (!pf::Storage::exists(Path)) {
        InitRichInkDLL();
        std::unique_ptr<InkEditor> editor(InkEditor::create(nullptr));
        if (!editor)
            return false;
        // The text is laid out first, so the drawing goes below it.
        NoteContent note = welcomeContent();
        // textBottom depends on this layout, so the content is set once without strokes and again
        // with them.
        editor->setContent(note);
        note.strokes = welcomeInk(editor->textBottom());
        editor->setContent(note);
        // Failing here leaves the preferences untouched, so they do not come to name a note that
        // was not written.
        if (!NoteFile::write(Path, *editor))
            return false;
    }
    // Through the preferences the document loads, so the note opens first.
    Preferences stored;
    stored.load();
    // An active note already stored is kept.
    if (stored.ActiveFileName.isEmpty()) {
        stored.ActiveFileName = Path;
        stored.store(&Preferences::ActiveFileName);
    }
    return true;
}
