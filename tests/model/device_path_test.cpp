// What device paths mean, and the marked note that follows them; no storage and no window.
#include "model/DevicePath.hpp"
#include "model/MarkedNote.hpp"

#include <QTest>

// Checks the arithmetic of backslash-separated paths, then the single path a MarkedNote holds
// while entries are moved and deleted. A test with a _data twin runs once for each row of that
// table. The rules build on one another: splitting and joining undo each other, isWithin compares
// whole components, and movedUnder, follow and dropIfWithin are held to the same boundary.
class DevicePathTest : public QObject {
    Q_OBJECT

private slots:
    void partsOfAPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("last");
        QTest::newRow("note in a folder") << "\\My Documents\\Work\\a.pwi"
                                          << "\\My Documents\\Work"
                                          << "a.pwi";
        // The root keeps its backslash as a parent, which sets it apart from the empty parent of a
        // path that has no backslash at all.
        QTest::newRow("entry at the top") << "\\a.pwi"
                                          << "\\"
                                          << "a.pwi";
        QTest::newRow("no backslash") << "a.pwi"
                                      << ""
                                      << "a.pwi";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void partsOfAPath() {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(QString, last);
        QCOMPARE(DevicePath(path).parent().toString(), parent);
        QCOMPARE(DevicePath(path).lastComponent(), last);
    }

    void aChildIsJoinedWithOneBackslash() {
        QCOMPARE(DevicePath("\\My Documents").child(u"a.pwi").toString(),
                 QStringLiteral("\\My Documents\\a.pwi"));
        // The root already ends in a backslash, so a join that added one regardless would give two
        // here.
        QCOMPARE(DevicePath("\\").child(u"a.pwi").toString(), QStringLiteral("\\a.pwi"));
        // The parent of a top-level entry gives the entry back.
        QCOMPARE(DevicePath("\\a.pwi").parent().child(u"a.pwi"), DevicePath("\\a.pwi"));
    }

    void withinMeansItselfOrBelowAWholeComponent_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("within");
        QTest::newRow("itself") << "\\A\\a.pwi"
                                << "\\A\\a.pwi" << true;
        QTest::newRow("below") << "\\A\\B\\a.pwi"
                               << "\\A" << true;
        // The text \AB\a.pwi begins with \A, yet the match ends in the middle of a component, so a
        // plain prefix test would be wrong.
        QTest::newRow("a longer name beside") << "\\AB\\a.pwi"
                                              << "\\A" << false;
        QTest::newRow("above") << "\\A"
                               << "\\A\\B" << false;
        QTest::newRow("below the root") << "\\A"
                                        << "\\" << true;
        // An empty folder path contains nothing, though every string begins with the empty string.
        QTest::newRow("below nothing") << "\\A"
                                       << "" << false;
    }
    void withinMeansItselfOrBelowAWholeComponent() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, within);
        QCOMPARE(DevicePath(path).isWithin(DevicePath(folder)), within);
    }

    void aMoveCarriesWhatLiesBelow_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("moved");
        QTest::newRow("the entry itself") << "\\A"
                                          << "\\Z";
        QTest::newRow("below it") << "\\A\\B\\a.pwi"
                                  << "\\Z\\B\\a.pwi";
        QTest::newRow("a longer name beside") << "\\AB\\a.pwi"
                                              << "";
        QTest::newRow("elsewhere") << "\\C\\a.pwi"
                                   << "";
    }
    // The old folder is replaced and the rest kept: \A\B\a.pwi with \A moved to \Z becomes
    // \Z\B\a.pwi.
    void aMoveCarriesWhatLiesBelow() {
        QFETCH(QString, path);
        QFETCH(QString, moved);
        const std::optional<DevicePath> result =
            DevicePath(path).movedUnder(DevicePath("\\A"), DevicePath("\\Z"));
        // A path the move does not touch gives no value, which the table writes as an empty
        // string.
        QCOMPARE(result ? result->toString() : QString(), moved);
    }

    void theMarkFollowsAMoveAndGoesWithADeletion() {
        MarkedNote marked;
        // Following a move while nothing is marked must not create a mark.
        marked.follow(DevicePath("\\A"), DevicePath("\\Z"));
        QVERIFY(marked.isEmpty());
        marked.MarkedNotePath = "\\A\\B\\a.pwi";
        // The folder around the note moves, not the note itself, and the mark must still change.
        marked.follow(DevicePath("\\A\\B"), DevicePath("\\A\\C"));
        QCOMPARE(marked.MarkedNotePath, QStringLiteral("\\A\\C\\a.pwi"));
        marked.follow(DevicePath("\\Other"), DevicePath("\\Z"));
        QCOMPARE(marked.MarkedNotePath, QStringLiteral("\\A\\C\\a.pwi"));
        // \A\Cx only shares its first letters with \A\C, so deleting it leaves the mark alone.
        QVERIFY(!marked.dropIfWithin(DevicePath("\\A\\Cx")));
        QVERIFY(marked.dropIfWithin(DevicePath("\\A")));
        QVERIFY(marked.isEmpty());
        // The result tells whether a mark was dropped, so a second call with nothing marked is
        // false.
        QVERIFY(!marked.dropIfWithin(DevicePath("\\A")));
    }
};

QTEST_GUILESS_MAIN(DevicePathTest)
#include "device_path_test.moc"
