// Find through the real window: Ctrl+F or Tools > Find... opens the field above the tree, the
// results take the tree's place as words are typed, Up, Down, Enter and a tap choose a note,
// which opens selected in the tree; Escape gives the tree back as it was. The index follows
// what the window does to the notes.
#include "find/FindBar.hpp"
#include "find/NoteFinder.hpp"
#include "find/SearchResultsList.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/format/NoteCodec.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "search/NoteSearch.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"
#include "tree/CQuilleryView.hpp"

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using pf::TreeItem;
using testing_support::RunningApp;
using namespace testing_support::person;

namespace {

const QString Root = QStringLiteral("\\My Documents");
const QString Paris = Root + "\\Travel\\Paris.pwi";
const QString Rome = Root + "\\Travel\\Rome.pwi";
const QString List = Root + "\\List.pwi";

// Encodes a note that has only its text set, so it reaches the device in the format the app itself
// reads. The result of encode is dereferenced straight away, so the text must be one the codec can
// encode.
QByteArray noteBytes(const QString& text) {
    pf::ink::NoteContent content;
    content.text = text;
    return *pf::ink::NoteCodec::encode(content);
}

// Notes in two folders; the start opens List.
void writeNotes(const testing_support::TempDevice& device) {
    // Paris spells "Café" with the accent and Rome "cafe" without, so a search that finds both
    // shows that accents and case are folded. List holds neither word and must stay out of those
    // results.
    device.writeFile(Paris, noteBytes("Café au lait\nMuseum tickets"));
    device.writeFile(Rome, noteBytes("Colosseum at dawn\ncafe latte"));
    device.writeFile(List, noteBytes("milk and bread"));
}

CQuilleryView& treeView(RunningApp& app) {
    return *app.frame()->tree();
}

NoteFinder& finder(RunningApp& app) {
    return *treeView(app).Finder();
}

// Sorting makes the comparisons depend on which notes were found and not on their rank. Expected
// lists must therefore be in path order, Paris before Rome.
QStringList resultPaths(RunningApp& app) {
    QStringList paths;
    const SearchResultsList* list = finder(app).results();
    for (int row = 0; row < list->count(); ++row)
        paths << list->item(row)->data(SearchResultsList::PathRole).toString();
    paths.sort();
    return paths;
}

} // namespace

// Each test gets a fresh device and a newly started app from init, so what one test types, saves
// or deletes can't reach the next.
class FindEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        device_.emplace();
        // The notes must be on the device before the app starts, so that the first index covers
        // them.
        writeNotes(*device_);
        app_.emplace();
        QVERIFY(app_->start());
        QVERIFY(QTest::qWaitForWindowActive(app_->frame()));
        QVERIFY(app_->doc()->Search());
        // The index is built while the event loop runs. Waiting for it here lets each test count
        // on all three notes being searchable.
        QTRY_VERIFY(!app_->doc()->Search()->isBusy());
    }
    void cleanup() {
        // There may be no frame to close if the start failed.
        if (app_->frame())
            app_->close();
        // The app goes before the device, whose files it works on.
        app_.reset();
        device_.reset();
    }

    void findIsTheLastItemOfTheToolsMenu() {
        QMenu* tools = app_->frame()->commandBar().button(res::ID_MENU_TOOLS)->menu();
        const QList<QAction*> actions = tools->actions();
        QCOMPARE(actions.last(), app_->frame()->findChild<QAction*>(QStringLiteral("actionFind")));
        QCOMPARE(actions.last()->text(), QStringLiteral("Find..."));
        QCOMPARE(actions.last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        // The menu must end with Close, a separator and Find..., checked here from the back so
        // that items added further up don't matter.
        QCOMPARE(actions.at(actions.size() - 2)->isSeparator(), true);
        QCOMPARE(actions.at(actions.size() - 3)->text(), QStringLiteral("Close"));
    }

    void escapeGivesTheTreeBackAsItWas() {
        pf::TreeControl& tree = treeView(*app_).treeControl();
        const TreeItem travel = itemNamed(tree, "Travel");
        const TreeItem rome = itemNamed(tree, "Rome.pwi", travel);
        QVERIFY(tree.expand(travel));
        // Rome replaces the List note opened at the start, so the checks after Escape can tell a
        // kept selection from one reset to the start's.
        tap(tree, rome);
        QCOMPARE(app_->doc()->ActiveFileName, Rome);
        const int items = tree.itemCount();

        QTest::keyClick(app_->frame(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit* field = finder(*app_).bar()->field();
        QVERIFY(field->isVisible());
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, "cafe");
        SearchResultsList* results = finder(*app_).results();
        // Results arrive some time after the typing, so they are waited for. Once they are in, the
        // first row is already current.
        QTRY_COMPARE(resultPaths(*app_), (QStringList{Paris, Rome}));
        QVERIFY(results->isVisible());
        QVERIFY(!tree.isVisible());
        QCOMPARE(results->currentRow(), 0);
        // The arrow keys are sent to the field, not to the list: the choice moves while the user
        // can go on typing.
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(results->currentRow(), 1);
        QTest::keyClick(field, Qt::Key_Down); // stays on the last
        QCOMPARE(results->currentRow(), 1);
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(results->currentRow(), 0);

        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!results->isVisible());
        QVERIFY(!field->isVisible());
        QVERIFY(tree.isVisible());
        // Selection, item count, expansion and open note are compared with the state before
        // Ctrl+F, as moving through the results must not open or select anything.
        QCOMPARE(tree.selectedItem(), rome);
        QCOMPARE(tree.itemCount(), items);
        QVERIFY(tree.isExpanded(travel));
        QCOMPARE(app_->doc()->ActiveFileName, Rome);
        QCOMPARE(app_->frame()->notePane()->CurrentPath(), Rome);
    }

    void enterOpensTheChosenNoteSelectedInTheTree() {
        QTest::keyClick(app_->frame(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit* field = finder(*app_).bar()->field();
        QTest::keyClicks(field, "MUSÉE");
        QTRY_COMPARE(resultPaths(*app_), QStringList{}); // "musée" is no prefix of "museum"
        field->clear();
        // Each typed word matches as the beginning of a word: "mus" finds "Museum" and "tick"
        // finds "tickets".
        QTest::keyClicks(field, "mus tick");
        QTRY_COMPARE(resultPaths(*app_), QStringList{Paris});
        const QListWidgetItem* hit = finder(*app_).results()->item(0);
        QCOMPARE(hit->data(SearchResultsList::NameRole).toString(), QStringLiteral("Paris"));
        // \x02 and \x03 enclose each hit, the whole word even if just its beginning was typed, and
        // the line break after "lait" shows as a space. A hex escape takes in every hex digit that
        // follows, so a marked word starting with a to f, such as "cafe", would need its literal
        // split after \x02.
        QCOMPARE(hit->data(SearchResultsList::ContextRole).toString(),
                 QStringLiteral("Café au lait \x02Museum\x03 \x02tickets\x03"));
        QVERIFY(hit->data(SearchResultsList::PlaceRole).toString().startsWith(Root + "\\Travel"));

        // No arrow key was pressed, so Enter takes the first row.
        QTest::keyClick(field, Qt::Key_Return);
        pf::TreeControl& tree = treeView(*app_).treeControl();
        QVERIFY(tree.isVisible());
        QVERIFY(!field->isVisible());
        const TreeItem travel = itemNamed(tree, "Travel");
        QCOMPARE(tree.selectedItem(), itemNamed(tree, "Paris.pwi", travel));
        // The test never expands Travel itself; opening the result has to leave the folder open
        // around the selected note.
        QVERIFY(tree.isExpanded(travel));
        QCOMPARE(app_->doc()->ActiveFileName, Paris);
        QCOMPARE(app_->frame()->notePane()->CurrentPath(), Paris);
    }

    void aTapOnAResultFromToolsFindOpensIt() {
        app_->frame()->findChild<QAction*>(QStringLiteral("actionFind"))->trigger();
        QLineEdit* field = finder(*app_).bar()->field();
        QVERIFY(field->isVisible());
        QTest::keyClicks(field, "caf");
        QTRY_COMPARE(resultPaths(*app_), (QStringList{Paris, Rome}));
        SearchResultsList* results = finder(*app_).results();
        // The rows are in the list's own order, not the sorted one of resultPaths, so row 1 may be
        // either note. Its path is read before the click, while the results are still up.
        const QString second = results->item(1)->data(SearchResultsList::PathRole).toString();
        // visualItemRect gives viewport coordinates, so the click goes to the viewport.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                          results->visualItemRect(results->item(1)).center());
        QVERIFY(!results->isVisible());
        QCOMPARE(app_->doc()->ActiveFileName, second);
        QCOMPARE(app_->frame()->notePane()->CurrentPath(), second);
    }

    void theIndexFollowsASaveAndADeleteInTheWindow() {
        testing_support::ScriptedPrompts prompts;
        pf::TreeControl& tree = treeView(*app_).treeControl();
        tap(tree, itemNamed(tree, "List.pwi"));
        QCOMPARE(app_->frame()->notePane()->CurrentPath(), List);
        pf::ink::InkEditor* editor = app_->frame()->notePane()->Editor();
        editor->setFocus();
        QTest::keyClicks(editor, "zucchini ");
        QTest::keyClick(app_->frame(), Qt::Key_S, Qt::ControlModifier);
        // The save updates the index in the background; searching before it is idle could miss the
        // new word.
        QTRY_VERIFY(!app_->doc()->Search()->isBusy());

        QTest::keyClick(app_->frame(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit* field = finder(*app_).bar()->field();
        QTest::keyClicks(field, "zucchini");
        QTRY_COMPARE(resultPaths(*app_), QStringList{List});
        QTest::keyClick(field, Qt::Key_Escape);

        // Both answers are queued before the right click, because the menu and the confirmation
        // are asked for while it is handled.
        prompts.answerPopup(res::ID_DELETE);
        prompts.answerMessage(pf::IdYes);
        rightClick(*app_, tree, itemNamed(tree, "List.pwi"));
        QVERIFY(prompts.allAnswered());
        QVERIFY(!pf::Storage::exists(List));
        QTRY_VERIFY(!app_->doc()->Search()->isBusy());
        // Nothing is typed this time: the field kept its text through Escape, and opening it
        // repeats the search, now without the deleted note.
        QTest::keyClick(app_->frame(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("zucchini")); // searched for again
        QVERIFY(finder(*app_).results()->isVisible());
        QTRY_COMPARE(resultPaths(*app_), QStringList{});
    }

    void aNoteAnotherProgramWritesIsFoundOnceTheTreeShowsIt() {
        QTest::keyClick(app_->frame(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(finder(*app_).bar()->field(), "fjord");
        QTRY_VERIFY(finder(*app_).results()->isVisible());
        QCOMPARE(resultPaths(*app_), QStringList{});
        // Written straight to the device, past the window. The note map gaining an item shows that
        // the tree has noticed the file, which may take seconds.
        device_->writeFile(Root + "\\Travel\\Oslo.pwi", noteBytes("fjord cruise"));
        QTRY_VERIFY_WITH_TIMEOUT(treeView(*app_).noteMap().itemOf(Root + "\\Travel\\Oslo.pwi"),
                                 10000);
        // The query is not typed again, so the open results have to refresh themselves when the
        // index changes.
        QTRY_COMPARE(resultPaths(*app_), QStringList{Root + "\\Travel\\Oslo.pwi"});
    }

    void newNoteGivesTheTreeBackToNameTheNote() {
        QTest::keyClick(app_->frame(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(finder(*app_).bar()->field(), "cafe");
        QTRY_VERIFY(finder(*app_).results()->isVisible());
        QTest::keyClick(app_->frame(), Qt::Key_N, Qt::ControlModifier);
        // Checked without waiting: the find bar must be closed by the time the Ctrl+N key press
        // has been handled.
        QVERIFY(!finder(*app_).results()->isVisible());
        QVERIFY(!finder(*app_).isOpen());
        QVERIFY(treeView(*app_).treeControl().isVisible());
    }

    void theProgressShowsForALargeUpdateOnly() {
        FindBar& bar = *finder(*app_).bar();
        QWidget* progress = bar.findChild<QWidget*>("indexProgress");
        // Find is closed here, so the bar's visibility depends on the progress alone. ProgressFrom
        // is the smallest total that shows it, and it hides when done reaches the total.
        bar.showProgress(0, FindBar::ProgressFrom);
        QVERIFY(progress->isVisible());
        QVERIFY(bar.isVisible());
        bar.showProgress(FindBar::ProgressFrom - 1, FindBar::ProgressFrom);
        QVERIFY(progress->isVisible());
        bar.showProgress(FindBar::ProgressFrom, FindBar::ProgressFrom);
        QVERIFY(!progress->isVisible());
        QVERIFY(!bar.isVisible());                      // nothing else to show
        bar.showProgress(0, FindBar::ProgressFrom - 1); // a save or two: no flicker
        QVERIFY(!progress->isVisible());
    }

    void aLargeFirstIndexReportsItsProgressAndIsSearchedOnTheWay() {
        // The 6000 notes are written with no app running, so the next start meets them all in one
        // update.
        app_->close();
        app_.reset();
        constexpr int Many = 6000;
        // About 1 KB of text each, as notes typically hold.
        QString text = QStringLiteral("a common word");
        // Adds word0 to word119, 850 characters after the 13 of "a common word".
        for (int w = 0; w < 120; ++w)
            text += QStringLiteral(" word%1").arg(w);
        const QByteArray bytes = noteBytes(text);
        for (int n = 0; n < Many; ++n)
            device_->writeFile(Root + QStringLiteral("\\Many\\Note %1.pwi").arg(n), bytes);
        app_.emplace();
        QVERIFY(app_->start());
        NoteSearch& search = *app_->doc()->Search();
        // Attached before the test waits for anything, so that the first report, 0 of 6000, is
        // caught.
        QSignalSpy progress(&search, &NoteSearch::progress);
        // Looked at after the bar has taken each report.
        QWidget* bar = finder(*app_).bar()->findChild<QWidget*>("indexProgress");
        bool shown = false;
        // Once true, shown stays true, since the bar is hidden again by the last report.
        connect(&search, &NoteSearch::progress, bar, [&] { shown = shown || bar->isVisible(); });
        // If the build were already over, the hits awaited next would not prove that a half-built
        // index can be searched.
        QVERIFY(search.isBusy());
        QTest::keyClick(app_->frame(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(finder(*app_).bar()->field(), "common");
        QTRY_VERIFY(finder(*app_).results()->count() > 0);

        QTRY_VERIFY_WITH_TIMEOUT(!search.isBusy(), 60000);
        QVERIFY(!progress.isEmpty());
        // The whole build was announced as it started, and the bar above the tree told it; the
        // three notes indexed at the first start were not read again.
        QCOMPARE(progress.first().at(0).toInt(), 0);
        QCOMPARE(progress.first().at(1).toInt(), Many);
        QCOMPARE(progress.last().at(0).toInt(), Many);
        QVERIFY(shown);
        QVERIFY(!bar->isVisible());
        // The index holds 6003 notes although 6000 were announced: the three from init were kept
        // from the first run.
        QCOMPARE(search.notes(), Many + 3);
        // All 6000 new notes contain "common", but the list stops at MaxResults.
        QTRY_COMPARE(finder(*app_).results()->count(), NoteFinder::MaxResults);
    }

private:
    // Declared before app_, so that it is also destroyed after it.
    std::optional<testing_support::TempDevice> device_;
    std::optional<RunningApp> app_;
};

QTEST_MAIN(FindEndToEndTest)
#include "find_e2e_test.moc"
