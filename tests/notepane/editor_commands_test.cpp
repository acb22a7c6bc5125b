// The note pane's editing commands through the main frame's routing: the three toolbar
// popups with their checks and placement, Erase, and the Edit menu with its enable rules.
#include "res/ResourceIds.hpp"
#include "tests/notepane/PaneHarness.hpp"
#include "tests/support/Person.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolButton>

using namespace notepane_testing;
using namespace pf::ink;
using testing_support::person::lasso;

namespace {

// Sends command ids through the main frame and reads the outcome from the editor, the recorded
// prompts, the command bar and the clipboard. A popup is answered inside the routed call, so its
// answer is scripted before the command is sent, and the record of what was asked is read
// afterwards. Where the moment of the popup itself matters, ButtonWatch stands between the program
// and the script. Each test starts a PaneHarness of its own, and those that type or erase begin on
// a new note. This helper makes the strokes that the erase tests put in a note.
Stroke line(float x0, float y0, float x1, float y1) {
    Stroke s;
    s.view = ViewDrawing;
    // Eleven points, both ends included: from x 100 to 140 they lie at 100, 104, 108 and so on up
    // to 140.
    for (int i = 0; i <= 10; ++i)
        s.points.push_back({x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10, 1.0f});
    return s;
}

/// Answers popups from the script and notes whether the command's button showed checked
/// while its popup was open.
class ButtonWatch final : public pf::PromptHandler {
public:
    // Keeps references to the script and the bar, so both must outlive the watch.
    ButtonWatch(testing_support::ScriptedPrompts& inner, const pf::CommandBar& bar, int command)
        : inner_(inner), bar_(bar), command_(command) {
        // The handler is shared by the whole program, so from here on prompts come to this object
        // first, and it passes them to the script.
        pf::Prompts::setHandler(this);
    }
    // Puts the script back by name, not whatever handler was set before, so a watch is meant to
    // wrap the script that is in use.
    ~ButtonWatch() override { pf::Prompts::setHandler(&inner_); }
    int popupMenu(const pf::PopupRequest& request) override {
        // Read before the script answers, because the check is gone again once the popup has
        // returned.
        checkedWhileOpen = bar_.isButtonChecked(command_);
        return inner_.popupMenu(request);
    }
    // This and the other prompts pass straight through, so a test still scripts them and finds
    // them recorded as usual.
    int messageBox(const pf::MessageRequest& r) override { return inner_.messageBox(r); }
    std::optional<QString> openFile(const pf::OpenFileRequest& r) override {
        return inner_.openFile(r);
    }
    std::optional<QString> saveFile(const pf::SaveFileRequest& r) override {
        return inner_.saveFile(r);
    }
    int runModal(QDialog& d) override { return inner_.runModal(d); }
    // Stays false if no popup opens, so a test expecting true fails in that case too.
    bool checkedWhileOpen = false;

private:
    testing_support::ScriptedPrompts& inner_;
    const pf::CommandBar& bar_;
    int command_;
};

// The ids of the checked items of a recorded popup.
QList<int> checkedItems(const pf::Menu& menu) {
    QList<int> ids;
    for (const auto& item : menu.items())
        if (item.checked)
            ids << item.id;
    return ids;
}

} // namespace

class EditorCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Each opening shows the editor's present values; a value no item offers checks nothing.
    void popupsCheckTheEditorsValues_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("inkMode");
        QTest::addColumn<QList<int>>("checked");
        // A row gives the command, the four editor values, then the ids expected to be checked.
        // Values that the row's popup does not show are only filled in.
        QTest::newRow("style ruled") << res::ID_STYLE << int(PageRuledLines) << 100 << 0 << 0
                                     << QList<int>{res::ID_STYLE_RULED};
        QTest::newRow("style left margin") << res::ID_STYLE << int(PageLeftMargin) << 100 << 0 << 0
                                           << QList<int>{res::ID_STYLE_LEFT_MARGIN};
        QTest::newRow("style unknown") << res::ID_STYLE << 3 << 100 << 0 << 0 << QList<int>{};
        QTest::newRow("zoom 150") << res::ID_ZOOM << int(PageNone) << 150 << 0 << 0
                                  << QList<int>{res::ID_ZOOM_150};
        QTest::newRow("zoom 120") << res::ID_ZOOM << int(PageNone) << 120 << 0 << 0 << QList<int>{};
        // This popup covers two settings at once, the view and the ink mode, so two items are
        // checked. They are listed in menu order because the lists are compared item by item.
        QTest::newRow("pen writing, select")
            << res::ID_PEN_MODE << int(PageNone) << 100 << int(ViewWriting) << int(InkSelect)
            << QList<int>{res::ID_VIEW_WRITING, res::ID_INK_SELECT};
        QTest::newRow("pen view 1, mode 5")
            << res::ID_PEN_MODE << int(PageNone) << 100 << 1 << 5 << QList<int>{};
    }
    void popupsCheckTheEditorsValues() {
        QFETCH(int, command);
        QFETCH(int, style);
        QFETCH(int, zoom);
        QFETCH(int, view);
        QFETCH(int, inkMode);
        QFETCH(QList<int>, checked);
        PaneHarness h;
        QVERIFY(h.start());
        h.editor()->setContent({.pageStyle = style, .view = view, .zoom = zoom});
        h.editor()->setInkMode(inkMode);
        h.editor()->setModified(true); // the content as the user left it
        const NoteContent before = h.editor()->content();
        // The answer must be waiting before the command is routed, and 0 is what a popup returns
        // when no item was chosen.
        h.prompts.answerPopup(0); // dismissed
        bool checkedWhileOpen = false;
        {
            // The inner block ends the watch, and so restores the script as handler, before the
            // checks below. That is why its finding is copied out first.
            ButtonWatch watch(h.prompts, h.frame()->commandBar(), command);
            QVERIFY(h.frame()->routeCommand(command));
            checkedWhileOpen = watch.checkedWhileOpen;
        }
        QVERIFY(h.prompts.allAnswered());
        QVERIFY(checkedWhileOpen);
        // The button may show checked only while its popup is open, even when nothing was chosen.
        QVERIFY(!h.frame()->commandBar().isButtonChecked(command));
        const pf::Menu shown = h.prompts.asked().front().popup.menu;
        QCOMPARE(checkedItems(shown), checked);
        // Dismissed: nothing changed.
        QCOMPARE(h.editor()->content(), before);
        QCOMPARE(h.editor()->inkMode(), inkMode);
    }

    void popupsShowTheirMenus() {
        PaneHarness h;
        QVERIFY(h.start());
        // The texts are compared as a whole list, so the order of the items counts and so does the
        // place of each empty text.
        const struct {
            int command;
            QStringList texts;
        } popups[] = {{res::ID_STYLE,
                       {"None", "", "Dotted Lines", "Grid Lines", "Ruled Lines", "Left Margin",
                        "Top Margin", "Top Left margin", "Yellow Background"}},
                      {res::ID_PEN_MODE,
                       {"Typing View", "Writing View", "Drawing View", "", "Pen Mode",
                        "Select Mode", "Space Mode"}},
                      {res::ID_ZOOM, {"75%", "100%", "150%", "200%", "300%"}}};
        for (const auto& popup : popups) {
            // Forgets the popup of the round before, so that front() below is the one just opened.
            h.prompts.clear();
            h.prompts.answerPopup(0);
            h.frame()->routeCommand(popup.command);
            QStringList texts;
            for (const auto& item : h.prompts.asked().front().popup.menu.items()) {
                texts << item.text;
                QVERIFY(!item.grayed);
            }
            QCOMPARE(texts, popup.texts);
            // The command went in through the frame, but the popup belongs to the pane that
            // carries it out.
            QCOMPARE(h.prompts.asked().front().popup.owner, h.pane());
        }
    }

    void chosenItemsReachTheEditor_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("value");
        // The third column names the editor setting to read back and the fourth the value it must
        // then have.
        QTest::newRow("style ruled")
            << res::ID_STYLE << res::ID_STYLE_RULED << "style" << int(PageRuledLines);
        QTest::newRow("style grid")
            << res::ID_STYLE << res::ID_STYLE_GRID << "style" << int(PageGridLines);
        QTest::newRow("style yellow")
            << res::ID_STYLE << res::ID_STYLE_YELLOW << "style" << int(PageYellowBackground);
        QTest::newRow("zoom 75") << res::ID_ZOOM << res::ID_ZOOM_75 << "zoom" << 75;
        QTest::newRow("zoom 300") << res::ID_ZOOM << res::ID_ZOOM_300 << "zoom" << 300;
        QTest::newRow("drawing view")
            << res::ID_PEN_MODE << res::ID_VIEW_DRAWING << "view" << int(ViewDrawing);
        QTest::newRow("writing view")
            << res::ID_PEN_MODE << res::ID_VIEW_WRITING << "view" << int(ViewWriting);
        QTest::newRow("space mode")
            << res::ID_PEN_MODE << res::ID_INK_SPACE << "ink" << int(InkSpace);
        QTest::newRow("select mode")
            << res::ID_PEN_MODE << res::ID_INK_SELECT << "ink" << int(InkSelect);
    }
    void chosenItemsReachTheEditor() {
        QFETCH(int, command);
        QFETCH(int, item);
        QFETCH(QString, setting);
        QFETCH(int, value);
        PaneHarness h;
        QVERIFY(h.start());
        h.prompts.answerPopup(item);
        QVERIFY(h.frame()->routeCommand(command));
        // The last branch takes "ink" and any other word as well, so a new kind of setting needs a
        // branch of its own before it.
        const int now = setting == QLatin1String("style")  ? h.editor()->pageStyle()
                        : setting == QLatin1String("zoom") ? h.editor()->zoom()
                        : setting == QLatin1String("view") ? h.editor()->view()
                                                           : h.editor()->inkMode();
        QCOMPARE(now, value);
        QVERIFY(!h.frame()->commandBar().isButtonChecked(command));
        // The next opening shows the new value checked.
        h.prompts.answerPopup(0);
        h.frame()->routeCommand(command);
        // Two popups are recorded by now, so back() is the second. The test asks for contains, not
        // equality, because the pen popup also checks an item for its other setting.
        QVERIFY(checkedItems(h.prompts.asked().back().popup.menu).contains(item));
    }

    // Each popup opens below its button, centred on it: the window lies below the command bar.
    void popupsOpenAtTheirButton() {
        PaneHarness h;
        QVERIFY(h.start());
        // Away from the screen's corner, window and screen coordinates differ, so mixing them up
        // would show.
        h.frame()->move(200, 150);
        QVERIFY(QTest::qWaitForWindowExposed(h.frame()));
        for (int command : {res::ID_STYLE, res::ID_PEN_MODE, res::ID_ZOOM}) {
            h.prompts.clear();
            h.prompts.answerPopup(0);
            h.frame()->routeCommand(command);
            const QRect button = h.frame()->commandBar().buttonScreenRect(command);
            // A button without a place would give an empty rectangle, and the comparison below
            // would then prove nothing.
            QVERIFY(!button.isEmpty());
            const pf::PopupRequest asked = h.prompts.asked().front().popup;
            // The popup's top touches the first row below the button: with y 180 and height 24
            // that is 204, while QRect::bottom() would give 203.
            QCOMPARE(asked.screenPos, QPoint(button.center().x(), button.y() + button.height()));
            QCOMPARE(asked.flags,
                     unsigned(pf::PopupReturnCommand | pf::PopupCenterAlign | pf::PopupTopAlign));
        }
        // Placement follows the button when the window moves.
        const QPoint before = h.pane()->commands().popupPlacement(res::ID_ZOOM).point;
        // The move is 260 - 200 = 60 across and 170 - 150 = 20 down, the offset expected below.
        // The window system may carry it out later, so the comparison is retried.
        h.frame()->move(260, 170);
        QTRY_COMPARE(h.pane()->commands().popupPlacement(res::ID_ZOOM).point,
                     before + QPoint(60, 20));
    }

    void popupOpensAboveAButtonBelowTheWindowsMiddle() {
        PaneHarness h;
        QVERIFY(h.start());
        // Taking a toolbar out of a main window hides it, so it must be shown again after it is
        // added at the bottom.
        h.frame()->removeToolBar(&h.frame()->commandBar());
        h.frame()->addToolBar(Qt::BottomToolBarArea, &h.frame()->commandBar());
        h.frame()->commandBar().show();
        QVERIFY(QTest::qWaitForWindowExposed(h.frame()));
        // The new layout may settle later. The placement is asked for only when the bar lies in
        // the lower half, since that is the case under test.
        QTRY_VERIFY(h.frame()->commandBar().y() > h.frame()->height() / 2);
        const QRect button = h.frame()->commandBar().buttonScreenRect(res::ID_STYLE);
        const EditorCommands::Placement at = h.pane()->commands().popupPlacement(res::ID_STYLE);
        // The point is now the button's top edge, with no height added, and the popup's bottom is
        // aligned to it so that it grows upwards.
        QCOMPARE(at.point, QPoint(button.center().x(), button.y()));
        QVERIFY(at.flags & pf::PopupBottomAlign);
    }

    void eraseWithNothingSelectedEmptiesTheNote() {
        PaneHarness h;
        QVERIFY(h.startOnNewNote());
        h.editor()->setContent(
            {.text = QStringLiteral("all of it"), .strokes = {line(100, 40, 140, 40)}});
        // With neither text nor strokes selected, Erase takes both kinds of content, and it does
        // so without asking.
        QVERIFY(h.frame()->routeCommand(res::ID_ERASE));
        QCOMPARE(h.editor()->content().text, QString());
        QVERIFY(h.editor()->content().strokes.empty());
        QVERIFY(h.editor()->isModified());
        QVERIFY(h.prompts.asked().empty());
        // Undo brings it back.
        h.frame()->routeCommand(res::ID_EDIT_UNDO);
        // One Undo restores the text and the stroke together, so the erasing must stay a single
        // step.
        QCOMPARE(h.editor()->content().text, QStringLiteral("all of it"));
        QCOMPARE(h.editor()->content().strokes.size(), size_t(1));
    }

    void eraseWithATextSelectionRemovesOnlyIt() {
        PaneHarness h;
        QVERIFY(h.startOnNewNote());
        h.editor()->setContent(
            {.text = QStringLiteral("keep this"), .strokes = {line(100, 40, 140, 40)}});
        // Covers " this": the start is the blank at 4, and the end, 9, is one past the last
        // letter.
        h.editor()->setSelection(4, 9);
        h.frame()->routeCommand(res::ID_ERASE);
        QCOMPARE(h.editor()->content().text, QStringLiteral("keep"));
        QCOMPARE(h.editor()->content().strokes.size(), size_t(1));
    }

    // Lassoed strokes leave the text selection empty; Erase still removes only them.
    void eraseWithLassoedStrokesRemovesOnlyThem() {
        PaneHarness h;
        QVERIFY(h.startOnNewNote());
        const Stroke kept = line(300, 100, 340, 100);
        h.editor()->setContent(
            {.text = QStringLiteral("text stays"), .strokes = {line(100, 70, 140, 70), kept}});
        // The content carries a view of its own, so the view is set after it. Select mode has to
        // be on before the pen moves, for the drag to lasso and not draw.
        h.editor()->setView(ViewDrawing);
        h.editor()->setInkMode(InkSelect);
        // The rectangle runs from 80 to 160 across and 50 to 90 down. It encloses the stroke at y
        // 70 and stays clear of the kept one, which starts at x 300.
        lasso(h.editor()->viewport(), QRect(80, 50, 80, 40));
        QVERIFY(h.editor()->hasInkSelection());
        // Erase must therefore ask about the strokes too: going by the text selection alone, it
        // would see nothing selected and empty the whole note.
        QCOMPARE(h.editor()->selection().start, h.editor()->selection().end);
        h.frame()->routeCommand(res::ID_ERASE);
        QCOMPARE(h.editor()->content().text, QStringLiteral("text stays"));
        QCOMPARE(h.editor()->content().strokes, std::vector<Stroke>{kept});
    }

    void editCommandsFollowTheEditorsAnswers() {
        // The clipboard is shared by all tests of the program, and text left on it would enable
        // Paste from the start.
        QGuiApplication::clipboard()->clear();
        PaneHarness h;
        QVERIFY(h.startOnNewNote());
        const auto enabled = [&](int id) { return h.frame()->commandState(id).enabled; };
        QVERIFY(!enabled(res::ID_EDIT_UNDO));
        QVERIFY(!enabled(res::ID_EDIT_REDO));
        QVERIFY(!enabled(res::ID_EDIT_PASTE));
        // Never disabled by the pane.
        for (int id : {res::ID_EDIT_CUT, res::ID_EDIT_COPY, res::ID_EDIT_SELECT_ALL, res::ID_ERASE,
                       res::ID_STYLE, res::ID_PEN_MODE, res::ID_ZOOM})
            QVERIFY2(enabled(id), qPrintable(QString::number(id)));

        h.type(QStringLiteral("hello"));
        QVERIFY(enabled(res::ID_EDIT_UNDO));
        QVERIFY(!enabled(res::ID_EDIT_REDO));
        // Cut works on the selection, and what it leaves on the clipboard is what enables Paste
        // below.
        h.frame()->routeCommand(res::ID_EDIT_SELECT_ALL);
        h.frame()->routeCommand(res::ID_EDIT_CUT);
        QCOMPARE(h.editor()->textLength(), 0);
        QVERIFY(enabled(res::ID_EDIT_PASTE));
        // Pasting twice shows that each paste is an undo step of its own: Undo goes back to one
        // "hello", and Redo brings the second again.
        h.frame()->routeCommand(res::ID_EDIT_PASTE);
        h.frame()->routeCommand(res::ID_EDIT_PASTE);
        QCOMPARE(h.editor()->content().text, QStringLiteral("hellohello"));
        h.frame()->routeCommand(res::ID_EDIT_UNDO);
        QCOMPARE(h.editor()->content().text, QStringLiteral("hello"));
        QVERIFY(enabled(res::ID_EDIT_REDO));
        h.frame()->routeCommand(res::ID_EDIT_REDO);
        QCOMPARE(h.editor()->content().text, QStringLiteral("hellohello"));
        h.frame()->routeCommand(res::ID_EDIT_SELECT_ALL);
        h.frame()->routeCommand(res::ID_EDIT_COPY);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hellohello"));
        QCOMPARE(h.editor()->content().text, QStringLiteral("hellohello"));
    }

    // No note is open here, yet the pane's buttons are expected to be enabled.
    void paneButtonsAreEnabledFromTheStart() {
        PaneHarness h;
        QVERIFY(h.start());
        for (int id : {res::ID_PEN_MODE, res::ID_STYLE, res::ID_ZOOM, res::ID_ERASE})
            QVERIFY2(h.frame()->commandBar().button(id)->isEnabled(),
                     qPrintable(QString::number(id)));
    }

    void editMenuShowsTheRules() {
        QGuiApplication::clipboard()->clear();
        PaneHarness h;
        QVERIFY(h.startOnNewNote());
        QMenu* edit = h.frame()->commandBar().menu(res::ID_MENU_EDIT);
        // Finds an action by its object name, but gives it only if the Edit menu holds it. One
        // that exists elsewhere in the window counts as not found.
        const auto action = [&](const char* name) {
            QAction* found = h.frame()->findChild<QAction*>(QLatin1String(name));
            return found && edit->actions().contains(found) ? found : nullptr;
        };
        // Sent by hand in place of opening the menu, and once more after typing, so that the
        // actions' states are read as they would be on showing.
        emit edit->aboutToShow();
        QVERIFY(!action("actionUndo")->isEnabled());
        QVERIFY(!action("actionPaste")->isEnabled());
        QVERIFY(action("actionCut")->isEnabled());
        h.type(QStringLiteral("x"));
        emit edit->aboutToShow();
        QVERIFY(action("actionUndo")->isEnabled());
        // Goes through the menu's action and not routeCommand, so the link from the action to the
        // command is tested too.
        action("actionUndo")->trigger();
        QCOMPARE(h.editor()->textLength(), 0);
    }
};

QTEST_MAIN(EditorCommandsTest)
#include "editor_commands_test.moc"
