#pragma once

// The running program on a device folder of the test's own, with scripted prompts and a
// probe view that sees every hint, for driving the note pane through the document's hints.
#include "app/CMainFrame.hpp"
#include "app/CQuilleryDoc.hpp"
#include "app/Hints.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QTest>
#include <optional>

namespace notepane_testing {

/// Sees each hint that reaches the views, with how many prompts had been shown by then and
/// the document's NamedNotePath at that moment.
class ProbeView : public pf::View {
public:
    explicit ProbeView(const testing_support::ScriptedPrompts& prompts) : prompts_(prompts) {}
    void onUpdate(pf::View*, int hint) override {
        hints << hint;
        promptsBefore << int(prompts_.asked().size());
        if (auto* doc = static_cast<CQuilleryDoc*>(document()))
            namedPaths << doc->NamedNotePath;
    }
    QList<int> hints;
    QList<int> promptsBefore;
    QStringList namedPaths;

private:
    const testing_support::ScriptedPrompts& prompts_;
};

/// A running Quillery whose note pane tests drive by setting document fields and sending hints.
struct PaneHarness {
    testing_support::TempDevice device;
    testing_support::ScriptedPrompts prompts;
    testing_support::RunningApp app;
    ProbeView probe{prompts};

    /// Starts the program (preferences set in `prepare` land before the initial update).
    bool start() {
        if (!device.isValid() || !app.start())
            return false;
        probe.attachTo(app.doc());
        return true;
    }

    /// Starts the program and a new note to write on (without a note the pane takes nothing).
    bool startOnNewNote() {
        if (!start())
            return false;
        newNote(QStringLiteral("\\My Documents\\New.pwi"));
        return true;
    }

    CQuilleryDoc* doc() const { return app.doc(); }
    CMainFrame* frame() const { return app.frame(); }
    CNotesPreview* pane() const { return app.frame()->notePane(); }
    pf::ink::InkEditor* editor() const { return pane()->Editor(); }

    void send(int hint) { doc()->updateAllViews(nullptr, hint); }
    /// What the tree does when a note is tapped.
    void open(const QString& path) {
        doc()->ActiveFileName = path;
        send(HINT_OPEN_NOTE);
    }
    /// What the tree's New Note does once it made the note's item.
    void newNote(const QString& path) {
        doc()->ActiveFileName = path;
        send(HINT_NEW_NOTE);
    }

    /// Types `text` into the editor, a line feed giving the Return key.
    void type(const QString& text) const {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(editor(), Qt::Key_Return);
            if (!lines.at(i).isEmpty())
                QTest::keyClicks(editor(), lines.at(i));
        }
    }

    /// Writes a note file holding `content`.
    void writeNote(const QString& path, const pf::ink::NoteContent& content) const {
        device.writeFile(path, *pf::ink::NoteCodec::encode(content));
    }
    void writeNote(const QString& path, const QString& text) const {
        pf::ink::NoteContent content;
        content.text = text;
        writeNote(path, content);
    }
    /// The content of the note file at `path`; nullopt when it is missing or no note.
    std::optional<pf::ink::NoteContent> readNote(const QString& path) const {
        if (!device.exists(path))
            return std::nullopt;
        return pf::ink::NoteCodec::decode(device.readFile(path));
    }

    /// The typed text of the note file at `path`; "<no note>" when it is missing or no note.
    QString textOf(const QString& path) const {
        const auto note = readNote(path);
        return note ? note->text : QStringLiteral("<no note>");
    }

    /// The message boxes' texts so far.
    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& m : prompts.messages())
            texts << m.text;
        return texts;
    }
};

} // namespace notepane_testing
