// Searches against a small set of notes: which notes each typed query finds, and in what
// order; what a hit tells; that typed text is never read as query syntax.
#include "platform/device/Device.hpp"
#include "tests/search/search_fixture.hpp"

#include <memory>
#include <optional>

using namespace search_fixture;
using testing_support::TempDevice;

namespace {

const QString Root = QStringLiteral("\\My Documents");
const QString Paris = Root + "\\Travel\\Paris.pwi";
const QString Rome = Root + "\\Travel\\Rome.pwi";
const QString Plan = Root + "\\Work\\Plan.pwi";
// Its text is empty, so it can be found by its name alone, and it lies three folders below the
// root.
const QString BudgetNotes = Root + "\\Work\\Deep\\Old\\Budget notes.pwi";
const QString Recipes = Root + "\\Recipes.pwi";
const QString Broken = Root + "\\Broken.pwi";

} // namespace

// One device and one index serve all the tests. They are built once and then only searched, so no
// test depends on what another left behind.
class SearchQueriesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(device_.isValid());
        device_.writeFile(Paris, noteBytes("Café au lait on the Rive Gauche\nMuseum tickets"));
        // Written "cafe" here and "Café" in Paris, so that one typed form has to find both.
        device_.writeFile(Rome, noteBytes("Colosseum at dawn\ncafe latte and gelato"));
        device_.writeFile(Plan, noteBytes("Quarterly PLAN for the budget\nReview with Anna"));
        device_.writeFile(BudgetNotes, noteBytes(QString()));
        device_.writeFile(Recipes, noteBytes("Crêpes: flour, eggs, milk. Naïve recipe"));
        // Damaged: the text is there, but the chunk's checksum is not.
        QByteArray broken = noteBytes("museum broken");
        // Flipping one bit guarantees a changed byte while the length stays the same.
        broken[broken.size() - 20] = broken[broken.size() - 20] ^ 0x40;
        device_.writeFile(Broken, broken);
        // This file and the next hold "museum" too, one without being a note and one outside the
        // root. The rows that expect Paris alone show that neither is indexed.
        device_.writeFile(Root + "\\readme.txt", "museum in a file that is no note");
        device_.writeFile("\\Elsewhere\\Outside.pwi", noteBytes("museum outside the root"));
        search_.emplace(pf::Device::searchIndexFile());
        search_->sync(Root);
        WAIT_IDLE(*search_);
    }

    void aDamagedNoteIsSkippedAndCounted() {
        // The five good notes and the damaged one: `notes()` counts a note even when its text
        // could not be read.
        QCOMPARE(search_->notes(), 6);
        QCOMPARE(search_->unreadable(), 1);
    }

    // `ordered` is false where the rank between Paris and Rome is left open; such rows compare
    // sorted lists.
    void queriesFindTheNotesHoldingEveryWord_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<bool>("ordered");
        QTest::newRow("one word") << "museum" << QStringList{Paris} << true;
        QTest::newRow("in two folders") << "cafe" << QStringList{Paris, Rome} << false;
        QTest::newRow("case and accent") << "CAFÉ" << QStringList{Paris, Rome} << false;
        QTest::newRow("prefix") << "caf" << QStringList{Paris, Rome} << false;
        // Both notes have "cafe", but "dawn" stands only in Rome, and a hit must hold all the
        // words typed.
        QTest::newRow("every word") << "cafe dawn" << QStringList{Rome} << true;
        QTest::newRow("words in any order") << "anna review" << QStringList{Plan} << true;
        QTest::newRow("accent in the note") << "naive crepe" << QStringList{Recipes} << true;
        QTest::newRow("typed case folded") << "plan QUARTER" << QStringList{Plan} << true;
        QTest::newRow("only in the name") << "notes" << QStringList{BudgetNotes} << true;
        // A match in the name ranks above one in the text: Budget notes has the word in its name,
        // Plan only in its text.
        QTest::newRow("name first") << "budget" << QStringList{BudgetNotes, Plan} << true;
        QTest::newRow("name and text") << "paris museum" << QStringList{Paris} << true;
        QTest::newRow("no match") << "zebra" << QStringList{} << true;
        QTest::newRow("one word without match") << "cafe zebra" << QStringList{} << true;
        QTest::newRow("nothing typed") << "" << QStringList{} << true;
        // Nothing is left once the punctuation is dropped, and that finds no notes rather than all
        // of them.
        QTest::newRow("only punctuation") << " -*\"( " << QStringList{} << true;
        QTest::newRow("punctuation separates") << "café,dawn!" << QStringList{Rome} << true;
        QTest::newRow("an open quote") << "\"museum" << QStringList{Paris} << true;
        QTest::newRow("a star") << "mus*" << QStringList{Paris} << true;
        QTest::newRow("minus is no NOT") << "-museum" << QStringList{Paris} << true;
        // Read as an operator, OR would find Paris through "museum". As a word it has to occur in
        // the note, and it does not.
        QTest::newRow("OR is a word") << "museum OR zebra" << QStringList{} << true;
        // The same holds here: Paris has "Museum tickets" side by side, so a working NEAR would
        // find it.
        QTest::newRow("NEAR is a word") << "NEAR(museum tickets)" << QStringList{} << true;
        // Taken as a filter on the name, this would find Paris; taken as two words it finds
        // nothing, since no note holds "name".
        QTest::newRow("no column filter") << "name:paris" << QStringList{} << true;
        QTest::newRow("SQL is words") << "'); DROP TABLE note; --" << QStringList{} << true;
        // Rows run in the order they are added, so this one searches the index after the SQL text
        // was typed.
        QTest::newRow("after the SQL") << "museum" << QStringList{Paris} << true;
    }
    void queriesFindTheNotesHoldingEveryWord() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(bool, ordered);
        QStringList paths = findPaths(*search_, typed);
        if (!ordered) {
            paths.sort();
            found.sort();
        }
        QCOMPARE(paths, found);
    }

    // Each match stands between \x02 and \x03. The whole word is marked even when just its
    // beginning was typed ("tick" marks "tickets"), and the note's line break shows as a space.
    void aHitMarksTheWordsInItsNameAndContextLine() {
        const SearchHits byText = find(*search_, "museum tick");
        QCOMPARE(byText.size(), 1);
        QCOMPARE(byText[0].name, QStringLiteral("Paris"));
        QCOMPARE(byText[0].context,
                 QStringLiteral("Café au lait on the Rive Gauche \x02Museum\x03 \x02tickets\x03"));
        QCOMPARE(byText[0].modifiedNs, pf::Storage::stamp(Paris)->modifiedNs);

        const SearchHits byName = find(*search_, "budg");
        QCOMPARE(byName.size(), 2);
        // The literal is split after \x02 because a hex escape takes in all hex digits that
        // follow: unsplit, the B of "Budget" would become part of it.
        QCOMPARE(byName[0].name, QStringLiteral("\x02"
                                                "Budget\x03 notes"));
        // The best hit is the note without text, so there is no line to show.
        QCOMPARE(byName[0].context, QString());
    }

    // Two notes match "budget"; with a limit of 1 the name match stays and Plan, matched in its
    // text, is cut off.
    void theLimitKeepsTheBest() {
        const SearchHits hits = find(*search_, "budget", 1);
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].path, BudgetNotes);
    }

    // Ends the search while the device it works on still exists.
    void cleanupTestCase() { search_.reset(); }

private:
    TempDevice device_;
    std::optional<NoteSearch> search_;
};

QTEST_GUILESS_MAIN(SearchQueriesTest)
#include "search_queries_test.moc"
