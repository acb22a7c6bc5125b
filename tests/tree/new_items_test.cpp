// The note name format at a fixed clock, New Folder and New Note.
#include "TreeFixture.hpp"

#include "app/Hints.hpp"
#include "model/FormatNoteName.hpp"
#include "platform/system/Clock.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/RunningApp.hpp"

#include <QToolButton>

using pf::LocalTime;
using pf::TreeItem;
using tree_testing::TreeFixture;

namespace {

const QString Root = TreeFixture::Root;
constexpr LocalTime Example{2003, 3, 9, 14, 5, 7};

} // namespace

class NewItemsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        pf::Clock::setSource([] { return Example; });
    }
    void cleanup() { pf::Clock::setSource({}); }

    void formatNoteNameExpandsTheSevenTokens_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("default") << "%f%m%d%y"
                                 << "Work"
                                 << "Work03092003";
        QTest::newRow("time") << "%f %h-%u-%s"
                              << "Work"
                              << "Work 14-05-07";
        QTest::newRow("date") << "%y%m%d"
                              << "Work"
                              << "20030309";
        QTest::newRow("empty") << ""
                               << "Work"
                               << "";
        QTest::newRow("no tokens") << "Plain text: ok\\"
                                   << "Work"
                                   << "Plain text: ok\\";
        QTest::newRow("Memo%%%x%") << "Memo%%%x%"
                                   << "Work"
                                   << "Memo";
        QTest::newRow("upper case letters") << "a%Db%Yc"
                                            << "Work"
                                            << "abc";
        QTest::newRow("non-ASCII after %") << "a%\u00e9b"
                                           << "Work"
                                           << "ab";
        QTest::newRow("repeated") << "%f%f %y%y"
                                  << "Work"
                                  << "WorkWork 20032003";
        QTest::newRow("argument holding %m") << "[%f]"
                                             << "a%mb"
                                             << "[a%mb]";
        QTest::newRow("non-ASCII copied") << "\u00e9t\u00e9 %f"
                                          << "W"
                                          << "\u00e9t\u00e9 W";
    }
    void formatNoteNameExpandsTheSevenTokens() {
        QFETCH(QString, pattern);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QCOMPARE(FormatNoteName(pattern, folder, Example), name);
    }

    void singleDigitFieldsGetALeadingZero() {
        QCOMPARE(FormatNoteName("%d %m %h %u %s %y", "", LocalTime{987, 1, 2, 0, 4, 5}),
                 QStringLiteral("02 01 00 04 05 0987"));
    }

    void theViewReadsThePatternNowAndTheClockOnce() {
        TreeFixture f;
        f.start();
        int reads = 0;
        // A clock that moves on a second at every reading.
        pf::Clock::setSource([&] { return LocalTime{2003, 3, 9, 14, 5, reads++}; });
        f.doc.NewNoteFormat = "%s-%s";
        QCOMPARE(f.view().FormatNoteName("x"), QStringLiteral("00-00"));
        QCOMPARE(reads, 1);
        f.doc.NewNoteFormat = "%f%s";
        QCOMPARE(f.view().FormatNoteName("x"), QStringLiteral("x01"));
    }

    void newFolderTakesTheFirstFreeName_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << QStringList{} << QStringList{} << "New Folder";
        QTest::newRow("two taken")
            << QStringList{"New Folder", "New Folder(1)"} << QStringList{} << "New Folder(2)";
        QTest::newRow("a file") << QStringList{} << QStringList{"New Folder"} << "New Folder(1)";
    }
    void newFolderTakesTheFirstFreeName() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        TreeFixture f;
        for (const QString& folder : folders)
            f.device.makeFolder(Root + "\\" + folder);
        for (const QString& file : files)
            f.device.writeFile(Root + "\\" + file, "keep");
        f.device.writeFile(Root + "\\A\\n.pwi");
        f.doc.ActiveFileName = Root + "\\A\\n.pwi";
        f.start();
        f.probe.seen.clear();
        const TreeItem selected = f.tree().selectedItem();
        f.view().NewFolder();
        const QString path = Root + "\\" + name;
        QVERIFY(pf::Storage::isFolder(path));
        const TreeItem item = f.item(path);
        QVERIFY(item);
        QVERIFY(!f.tree().parentItem(item));
        QVERIFY(!f.tree().nextSibling(item)); // after the last top-level item
        QCOMPARE(f.tree().itemText(item), name);
        QCOMPARE(f.tree().stateImage(item), int(CQuilleryView::IMG_FOLDER_CLOSED));
        QCOMPARE(f.tree().editedItem(), item);
        QCOMPARE(f.tree().selectedItem(), selected);
        QVERIFY(f.probe.seen.empty());
        for (const QString& file : files)
            QCOMPARE(f.device.readFile(Root + "\\" + file), QByteArray("keep"));
        // The user types its name at once.
        QVERIFY(f.typeIntoLabel("Work"));
        QVERIFY(pf::Storage::isFolder(Root + "\\Work"));
        QCOMPARE(f.view().noteMap().lookup(item), Root + "\\Work");
    }

    void newFolderInAMissingRootSaysWhyAndMakesNothing() {
        TreeFixture f;
        f.doc.rootFolder = "\\Nowhere";
        f.start();
        f.prompts.answerMessage(pf::IdOk);
        f.view().NewFolder();
        QCOMPARE(f.prompts.messages().size(), std::size_t(1));
        QCOMPARE(f.prompts.messages()[0].text,
                 QStringLiteral("Folder: \n\\Nowhere\\New Folder\ncould not be created: it or the "
                                "folder holding it is gone."));
        QCOMPARE(f.tree().itemCount(), 0);
        QVERIFY(!f.device.exists("\\Nowhere"));
    }

    void newNoteGoesWhereThePlacementTableSays_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("parent"); // relative path of the parent item, "" for top
        QTest::addColumn<QString>("path");
        QTest::newRow("top-level note") << "b.pwi"
                                        << ""
                                        << "\\Note03092003.pwi";
        QTest::newRow("top-level folder") << "A"
                                          << "A"
                                          << "\\A\\A03092003.pwi";
        QTest::newRow("note in a folder") << "A\\n.pwi"
                                          << "A"
                                          << "\\A\\A03092003.pwi";
        QTest::newRow("folder below the top") << "A\\Sub"
                                              << "A"
                                              << "\\A\\A03092003.pwi";
        QTest::newRow("note two down") << "A\\Sub\\s.pwi"
                                       << "A\\Sub"
                                       << "\\A\\Sub\\Sub03092003.pwi";
    }
    void newNoteGoesWhereThePlacementTableSays() {
        QFETCH(QString, selected);
        QFETCH(QString, parent);
        QFETCH(QString, path);
        TreeFixture f;
        for (const char* note : {"A\\n.pwi", "A\\Sub\\s.pwi", "b.pwi"})
            f.device.writeFile(Root + "\\" + note);
        f.doc.ActiveFileName = Root + "\\b.pwi";
        f.start();
        f.tree().selectItem(f.at(selected));
        const QString before = f.doc.ActiveFileName;
        const int items = f.tree().itemCount();
        f.probe.seen.clear();
        f.view().NewNote();
        const QString full = Root + path;
        const TreeItem item = f.item(full);
        QVERIFY(item);
        const TreeItem parentItem = parent.isEmpty() ? TreeItem() : f.at(parent);
        QCOMPARE(f.tree().parentItem(item), parentItem);
        QVERIFY(!f.tree().nextSibling(item));
        QCOMPARE(f.tree().itemText(item), full.mid(full.lastIndexOf(u'\\') + 1));
        QCOMPARE(f.tree().stateImage(item), int(CQuilleryView::IMG_NOTE));
        QCOMPARE(f.tree().selectedItem(), item);
        QVERIFY(!f.view().skipNextOpen());
        QCOMPARE(f.doc.ActiveFileName, full);
        QCOMPARE(f.doc.NewNoteItem, item);
        QVERIFY(!f.device.exists(full)); // no file until the note pane saves it
        // The open note is saved while it is still the active one and before the item exists.
        QCOMPARE(f.probe.hints(), QList<int>({HINT_SAVE_NOTE, HINT_NEW_NOTE}));
        QCOMPARE(f.probe.seen[0].active, before);
        QCOMPARE(f.probe.seen[0].items, items);
        QCOMPARE(f.probe.seen[1].active, full);
        if (parentItem) {
            QVERIFY(f.tree().isExpanded(parentItem));
            QCOMPARE(f.tree().stateImage(parentItem), int(CQuilleryView::IMG_FOLDER_OPEN));
        }
    }

    void newNoteCountsPastTakenNames() {
        TreeFixture f;
        f.device.writeFile(Root + "\\A\\A03092003.pwi");
        f.start();
        f.tree().selectItem(f.at("A\\A03092003.pwi"));
        for (const char* expected : {"A03092003(1).pwi", "A03092003(2).pwi"}) {
            f.view().NewNote();
            const TreeItem item = f.tree().selectedItem();
            QCOMPARE(f.tree().itemText(item), QLatin1String(expected));
            f.device.writeFile(*f.view().noteMap().lookup(item)); // the note pane saves it
        }
    }

    void aPercentSignInAFolderNameIsNoPlaceholderForTheCounter() {
        TreeFixture f;
        f.device.writeFile(Root + "\\50%1\\x.pwi");
        f.device.writeFile(Root + "\\50%1\\50%103092003.pwi");
        f.start();
        f.tree().selectItem(f.at("50%1\\x.pwi"));
        f.view().NewNote();
        QCOMPARE(f.doc.ActiveFileName, Root + "\\50%1\\50%103092003(1).pwi");
    }

    void anEmptyPatternNamesTheNoteByItsExtension() {
        TreeFixture f;
        f.device.writeFile(Root + "\\b.pwi");
        f.doc.NewNoteFormat = "";
        f.start();
        f.tree().selectItem(f.at("b.pwi"));
        f.view().NewNote();
        QCOMPARE(f.tree().itemText(f.tree().selectedItem()), QStringLiteral(".pwi"));
        QCOMPARE(f.doc.ActiveFileName, Root + "\\.pwi");
        f.device.writeFile(f.doc.ActiveFileName);
        f.view().NewNote();
        QCOMPARE(f.doc.ActiveFileName, Root + "\\(1).pwi");
    }

    void charactersAFileNameCannotHoldBecomeUnderscores() {
        TreeFixture f;
        f.device.writeFile(Root + "\\b.pwi");
        f.doc.NewNoteFormat = "%h:%u \\ %f?";
        f.start();
        QCOMPARE(f.view().FormatNoteName("Note"), QStringLiteral("14:05 \\ Note?"));
        f.tree().selectItem(f.at("b.pwi"));
        f.view().NewNote();
        QCOMPARE(f.doc.ActiveFileName, Root + "\\14_05 _ Note_.pwi");
        QVERIFY(pf::Storage::isValidPath(f.doc.ActiveFileName));
        QCOMPARE(f.tree().itemText(f.tree().selectedItem()), QStringLiteral("14_05 _ Note_.pwi"));
    }

    void newNoteWithoutASelectionDoesNothing() {
        TreeFixture f;
        f.start(); // empty tree
        f.view().NewNote();
        QCOMPARE(f.tree().itemCount(), 0);
        QVERIFY(f.probe.seen.empty());
        f.view().NewFolder(); // needs no selection
        QVERIFY(f.item(Root + "\\New Folder"));
        f.tree().endLabelEdit(false);
        f.view().NewNote();
        QVERIFY(f.probe.seen.empty());
    }

    void aCollapsedParentIsOpenedBySelectingTheNewNote() {
        TreeFixture f;
        f.device.writeFile(Root + "\\A\\n.pwi");
        f.start();
        const TreeItem folder = f.at("A");
        f.tree().selectItem(f.at("A\\n.pwi"));
        f.tree().collapse(folder); // the selection moves up to the folder
        QCOMPARE(f.tree().selectedItem(), folder);
        QCOMPARE(f.tree().stateImage(folder), int(CQuilleryView::IMG_FOLDER_CLOSED));
        f.view().NewNote();
        QVERIFY(f.tree().isExpanded(folder));
        QCOMPARE(f.tree().stateImage(folder), int(CQuilleryView::IMG_FOLDER_OPEN));
        QCOMPARE(f.tree().parentItem(f.tree().selectedItem()), folder);
    }

    void newNoteEndsALabelEditKeepingWhatWasTyped() {
        TreeFixture f;
        f.device.writeFile(Root + "\\b.pwi");
        f.doc.ActiveFileName = Root + "\\b.pwi";
        f.start();
        f.view().NewFolder();
        QTest::keyClicks(f.tree().labelEditor(), "Work");
        f.view().NewNote();
        QVERIFY(!f.tree().labelEditor());
        QVERIFY(pf::Storage::isFolder(Root + "\\Work"));
        QVERIFY(f.item(Root + "\\Work"));
    }

    void theNoteButtonAndCtrlNMakeANewNoteInTheRunningProgram() {
        testing_support::TempDevice device;
        device.writeFile(Root + "\\b.pwi");
        testing_support::RunningApp app;
        QVERIFY(app.start());
        CQuilleryView* view = app.frame()->tree();
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        view->treeControl().selectItem(view->treeControl().firstChild());
        app.frame()->commandBar().button(res::ID_NEW_NOTE)->click();
        QCOMPARE(app.doc()->ActiveFileName, Root + "\\Note03092003.pwi");
        device.writeFile(app.doc()->ActiveFileName);
        QTest::keyClick(app.frame(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(app.doc()->ActiveFileName, Root + "\\Note03092003(1).pwi");
        QCOMPARE(view->treeControl().itemCount(), 3);
        app.close();
    }
};

QTEST_MAIN(NewItemsTest)
#include "new_items_test.moc"
