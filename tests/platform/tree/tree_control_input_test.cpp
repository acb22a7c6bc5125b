// The tree control driven as a person does: taps, double taps, holds, right clicks and keys
// on its viewport, and typing into a label being edited.
#include "RecordingTreeHandler.hpp"

#include "platform/tree/HoldGestureRecognizer.hpp"
#include "platform/tree/TreeControl.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

using pf::TreeControl;
using pf::TreeItem;
using testing_support::RecordingTreeHandler;

// Sends synthetic mouse, key and context menu events to a small tree and compares what the
// recording handler logged with the expected entries in order. Qt Test runs init before each test
// or data row and cleanup after it, so tests share no state beyond the application and its
// clipboard. Log entries name nothing as "-", so "changing ->b" reads as a change from nothing to
// b, and "pen b" means that b was selected when the pen went down. Tests read the log through
// takeLog, which empties it, so each comparison covers only what happened since the last one.
class TreeControlInputTest : public QObject {
    Q_OBJECT

private:
    // The window owns the tree as its Qt parent, so tree and port are plain pointers that are
    // valid only until cleanup resets the window.
    std::unique_ptr<QWidget> window;
    TreeControl* tree = nullptr;
    QWidget* port = nullptr;
    std::unique_ptr<RecordingTreeHandler> handler;
    // a { a1, a2 }, b, c
    TreeItem a, a1, a2, b, c;

    // Leaves an empty list behind; calls whose result is dropped are there to discard the reports
    // of a test's setup.
    QStringList takeLog() { return std::exchange(handler->log, {}); }
    // itemRect answers in the tree's coordinates while mouse events go to the viewport, so the
    // point has to be mapped between the two.
    QPoint at(TreeItem item) const { return port->mapFrom(tree, tree->itemRect(item).center()); }
    // Aims half an indentation left of where the item's rectangle starts, at mid height: with an
    // indentation of 20 and a row starting at x = 20, it clicks at x = 10.
    QPoint buttonOf(TreeItem item) const {
        const int indent = tree->findChild<QTreeView*>()->indentation();
        const QRect row = tree->itemRect(item);
        return port->mapFrom(tree, QPoint(row.left() - indent / 2, row.center().y()));
    }
    void tap(TreeItem item) { QTest::mouseClick(port, Qt::LeftButton, {}, at(item)); }
    // What Qt delivers for a double tap: press, release, press, double click, release.
    void doubleTap(QPoint pos) {
        QTest::mouseClick(port, Qt::LeftButton, {}, pos);
        QTest::mousePress(port, Qt::LeftButton, {}, pos);
        QTest::mouseDClick(port, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(port, Qt::LeftButton, {}, pos);
    }
    // Sends the key to whatever holds the focus, so the same call reaches the tree view after a
    // tap and the label editor during an edit. Some widget must have the focus before it is
    // called.
    void key(int k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), modifiers);
    }
    // Lets zero-length timers (a tap's edit delay set to 0 below) run.
    static void settle() {
        // Several rounds, because work done in one round may queue more for the next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    void init() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        tree = new TreeControl(window.get());
        tree->setObjectName("notesTree");
        layout->addWidget(tree);
        window->resize(260, 300);
        // The handler needs a living tree, and it is attached before the items go in. Inserting
        // them logs nothing, so a test's first entry comes from its own action.
        handler = std::make_unique<RecordingTreeHandler>(*tree);
        a = tree->insertItem("a");
        a1 = tree->insertItem("a1", a);
        a2 = tree->insertItem("a2", a);
        b = tree->insertItem("b");
        c = tree->insertItem("c");
        port = tree->viewport();
        // With no delay, settle is enough to bring up an editor that a tap has asked for.
        tree->setLabelEditDelay(0);
        // Keeps the waits for a hold short; tests that need a longer wait derive it from this
        // value.
        tree->holdRecognizer()->setInterval(30);
        window->show();
        // Only an active window gives its widgets the focus, and key depends on
        // QApplication::focusWidget.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() {
        // The handler was built on a reference to the tree, so it goes first; resetting the window
        // then deletes the tree.
        handler.reset();
        window.reset();
    }

    void tapsAndKeysMoveTheSelectionWithReports() {
        tap(b);
        QCOMPARE(takeLog(), QStringList({"pen -", "changing ->b", "changed ->b"}));
        QCOMPARE(QApplication::focusWidget(), tree->findChild<QTreeView*>());
        // Down goes from b to c, Up back to b, and Home to a, the first row.
        key(Qt::Key_Down);
        key(Qt::Key_Up);
        key(Qt::Key_Home);
        QCOMPARE(takeLog(), QStringList({"changing b>c", "changed b>c", "changing c>b",
                                         "changed c>b", "changing b>a", "changed b>a"}));
        // The number in the expansion entries tells the direction: 2 when a folder opens, 1 when
        // it closes.
        key(Qt::Key_Right); // opens a
        key(Qt::Key_Right); // onto its first child
        key(Qt::Key_Down);
        key(Qt::Key_Left); // onto the parent
        key(Qt::Key_Left); // closes it
        QCOMPARE(takeLog(),
                 QStringList({"expanding 2 a", "expanded 2 a", "changing a>a1", "changed a>a1",
                              "changing a1>a2", "changed a1>a2", "changing a2>a", "changed a2>a",
                              "expanding 1 a", "expanded 1 a"}));
        key(Qt::Key_End);
        // The search starts from c, the last row, so finding b shows that it wraps round to the
        // top.
        key(Qt::Key_B); // typing an initial finds the item
        QCOMPARE(takeLog(),
                 QStringList({"changing a>c", "changed a>c", "changing c>b", "changed c>b"}));
        // A refused change keeps the selection, from the keyboard as from a tap.
        handler->onChanging = [](TreeItem, TreeItem) { return 1; };
        key(Qt::Key_Down);
        tap(a);
        QCOMPARE(tree->selectedItem(), b);
        // Both refused moves stop at their "changing" entry, and the tap still reports its pen
        // first, with b selected.
        QCOMPARE(takeLog(), QStringList({"changing b>c", "pen b", "changing b>a"}));
        // A key that moves nowhere reports nothing.
        handler->onChanging = {};
        // Selecting a by call logs its own reports, which are discarded so that only Home's effect
        // is measured.
        tree->selectItem(a);
        takeLog();
        key(Qt::Key_Home);
        QVERIFY(takeLog().isEmpty());
    }

    void theButtonAndADoubleTapOpenAndCloseAFolder() {
        QTest::mouseClick(port, Qt::LeftButton, {}, buttonOf(a));
        QVERIFY(tree->isExpanded(a));
        QCOMPARE(takeLog(), QStringList({"pen -", "expanding 2 a", "expanded 2 a"}));
        QCOMPARE(tree->selectedItem(), TreeItem()); // the button does not select
        // The first tap selects a and the double click closes it, since the button had opened it.
        // The log holds two pen entries for the whole sequence, so the double click itself adds
        // none.
        doubleTap(at(a));
        // Without this, an edit still waiting on its timer would pass the check for no editor.
        settle();
        QVERIFY(!tree->isExpanded(a));
        QVERIFY(!tree->labelEditor()); // the second tap of a double tap edits nothing
        QCOMPARE(takeLog(), QStringList({"pen -", "changing ->a", "changed ->a", "pen a",
                                         "expanding 1 a", "expanded 1 a"}));
        // A refused expansion leaves the folder closed.
        handler->onExpanding = [](pf::TreeExpandAction, TreeItem) { return 1; };
        QTest::mouseClick(port, Qt::LeftButton, {}, buttonOf(a));
        QVERIFY(!tree->isExpanded(a));
    }

    // A handler answer of 1 accepts the new label and 0 keeps the old one. Cancelling keeps it
    // whatever the answer, which is why the Escape row answers 1 and still expects "b".
    void labelEditing_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("labelAfter");
        QTest::newRow("tap, Enter, accepted") << "tap"
                                              << "enter" << 1 << "label b bee"
                                              << "bee";
        QTest::newRow("F2, Enter, refused") << "f2"
                                            << "enter" << 0 << "label b bee"
                                            << "b";
        QTest::newRow("call, Escape") << "call"
                                      << "escape" << 1 << "label b <cancel>"
                                      << "b";
        QTest::newRow("tap, tap elsewhere") << "tap"
                                            << "elsewhere" << 1 << "label b bee"
                                            << "bee";
    }
    void labelEditing() {
        QFETCH(QString, start);
        QFETCH(QString, finish);
        QFETCH(int, answer);
        QFETCH(QString, reported);
        QFETCH(QString, labelAfter);
        tap(b);
        settle();
        QVERIFY(!tree->labelEditor()); // the tap that selects does not edit
        if (start == "tap")
            tap(b);
        else if (start == "f2")
            key(Qt::Key_F2);
        else
            QVERIFY(tree->beginLabelEdit(b));
        // A tap starts its edit from a timer, so the editor may appear only after the event loop
        // has run.
        QTRY_VERIFY(tree->labelEditor());
        QLineEdit* editor = tree->labelEditor();
        QCOMPARE(editor->objectName(), QString("treeLabelEditor"));
        QCOMPARE(editor->text(), QString("b"));
        QCOMPARE(tree->editedItem(), b);
        // The closing key goes to the focus widget, so the editor must have the focus before the
        // test goes on.
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        handler->onLabel = [&](TreeItem, const std::optional<QString>&) { return answer; };
        // Drops the entries from selecting b, so that the label report is the first one left.
        takeLog();
        // The typing replaces the old label; were it appended, the report would read "bbee".
        QTest::keyClicks(editor, "bee");
        if (finish == "enter")
            key(Qt::Key_Return);
        else if (finish == "escape")
            key(Qt::Key_Escape);
        else
            tap(c);
        // Only the first entry is compared, because a tap elsewhere goes on to log its pen and the
        // selection of c.
        QCOMPARE(takeLog().value(0), reported);
        QCOMPARE(tree->itemText(b), labelAfter);
        QVERIFY(!tree->labelEditor());
        // With the edit over, there is nothing left to end and the call returns false.
        QVERIFY(!tree->endLabelEdit(true));
    }

    void editingKeysStayWithTheLabel() {
        int pasted = 0, undone = 0, escaped = 0;
        auto* paste = new QAction("Paste", window.get());
        paste->setShortcut(QKeySequence::Paste);
        connect(paste, &QAction::triggered, [&] { ++pasted; });
        auto* undo = new QAction("Undo", window.get());
        undo->setShortcut(QKeySequence::Undo);
        connect(undo, &QAction::triggered, [&] { ++undone; });
        auto* escape = new QAction("Leave", window.get());
        escape->setShortcut(Qt::Key_Escape);
        connect(escape, &QAction::triggered, [&] { ++escaped; });
        // Adding the actions to the window makes their shortcuts live for the focused widgets
        // inside it, so they compete with the editor for the same keys.
        window->addActions({paste, undo, escape});
        QApplication::clipboard()->setText("pasted");

        QVERIFY(tree->beginLabelEdit(c));
        QTRY_COMPARE(QApplication::focusWidget(), tree->labelEditor());
        // The paste replaces the label "c", and the undo after it brings "c" back.
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(tree->labelEditor()->text(), QString("pasted"));
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(tree->labelEditor()->text(), QString("c"));
        key(Qt::Key_Escape);
        QVERIFY(!tree->labelEditor());
        // The counters only ever grow, so a sum of zero means that none of the three actions ran.
        QCOMPARE(pasted + undone + escaped, 0);
        // Outside an edit the window's keys work as before.
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(pasted, 1);
    }

    // Losing the focus also commits an edit, so a prompt opened by the label handler could report
    // the same edit a second time. The single "label b x" entry shows that it does not.
    void aPromptFromTheLabelHandlerEndsTheEditOnce() {
        QVERIFY(tree->beginLabelEdit(b));
        QTRY_COMPARE(QApplication::focusWidget(), tree->labelEditor());
        QTest::keyClicks(tree->labelEditor(), "x");
        // The prompt takes the focus from the editor while the handler waits for it.
        handler->onLabel = [&](TreeItem item, const std::optional<QString>&) {
            QDialog prompt(window.get());
            auto* field = new QLineEdit(&prompt);
            // Runs once exec has started its own event loop, which moves the focus while the
            // handler is still waiting; the second timer then closes the prompt so that exec
            // returns.
            QTimer::singleShot(0, field, [field] { field->setFocus(); });
            QTimer::singleShot(50, &prompt, &QDialog::accept);
            prompt.exec();
            // The handler accepts the label of an item it has just deleted, so the control must
            // cope with the item being gone when the handler returns.
            tree->deleteItem(item);
            return 1;
        };
        key(Qt::Key_Return);
        QCOMPARE(takeLog(), QStringList({"label b x"}));
        QVERIFY(!tree->contains(b));
        QVERIFY(!tree->labelEditor());
    }

    void removingTheItemBeingEditedEndsTheEditSilently() {
        QVERIFY(tree->beginLabelEdit(a2)); // also opens its folder
        QCOMPARE(takeLog(), QStringList({"expanding 2 a", "expanded 2 a"}));
        // Deletes the folder above the edited item, so the edit must also end when its item goes
        // along with a parent.
        QVERIFY(tree->deleteItem(a));
        QVERIFY(!tree->labelEditor());
        QVERIFY(takeLog().isEmpty());
    }

    void aHoldReportsItsScreenPointAndSwallowsItsRelease() {
        // The hold's handler selects another item, as a context menu's command may.
        handler->onGesture = [&](QPoint) { tree->selectItem(a); };
        const QPoint pos = at(b);
        QTest::mousePress(port, Qt::LeftButton, {}, pos);
        QVERIFY(tree->holdRecognizer()->isPending());
        // Runs the event loop until the hold's timer fires, with the button still down.
        QTRY_COMPARE(handler->gestures.size(), 1);
        QCOMPARE(handler->gestures.front(), port->mapToGlobal(pos));
        QTest::mouseRelease(port, Qt::LeftButton, {}, pos);
        settle();
        // Nothing follows the handler's selection of a: the release over b neither selects b again
        // nor starts an edit.
        QCOMPARE(takeLog(), QStringList({"pen -", "changing ->b", "changed ->b", "gesture 1000",
                                         "changing b>a", "changed b>a"}));
        // A hold on the selected item neither edits it nor selects anything else.
        handler->onGesture = {};
        QTest::mousePress(port, Qt::LeftButton, {}, at(a));
        QTRY_COMPARE(handler->gestures.size(), 2);
        // Moves after the hold has fired and lets go over c, which must not select c.
        QTest::mouseMove(port, at(c));
        QTest::mouseRelease(port, Qt::LeftButton, {}, at(c));
        settle();
        QVERIFY(!tree->labelEditor());
        QCOMPARE(tree->selectedItem(), a);
        QCOMPARE(takeLog(), QStringList({"pen a", "gesture 1000"}));
    }

    void aPromptDuringAPressDoesNotBecomeAHold() {
        // Selecting may ask a question (saving the note being left) while the button is down.
        handler->onChanging = [&](TreeItem, TreeItem) {
            QDialog prompt(window.get());
            // Ten intervals, 300 ms here, keep the prompt open well past the time a hold takes,
            // and its event loop would run a hold timer left pending.
            QTimer::singleShot(10 * tree->holdRecognizer()->interval(), &prompt, &QDialog::accept);
            prompt.exec();
            return 0;
        };
        QTest::mousePress(port, Qt::LeftButton, {}, at(b));
        QTest::mouseRelease(port, Qt::LeftButton, {}, at(b));
        settle();
        QCOMPARE(tree->selectedItem(), b);
        QVERIFY(handler->gestures.isEmpty());
        QVERIFY(!tree->labelEditor());
    }

    void aTapOrAWanderingPressIsNoHold() {
        tap(b);
        QVERIFY(!tree->holdRecognizer()->isPending());
        QTest::mousePress(port, Qt::LeftButton, {}, at(c));
        // Three times the tolerance is clearly too far for a hold, yet the press still selects c.
        QTest::mouseMove(port, at(c) + QPoint(0, 3 * tree->holdRecognizer()->tolerance()));
        QVERIFY(!tree->holdRecognizer()->isPending());
        QTest::mouseRelease(port, Qt::LeftButton, {}, at(c));
        settle();
        QVERIFY(handler->gestures.isEmpty());
        QCOMPARE(tree->selectedItem(), c);
    }

    void aRightClickAsksForTheMenuAtOnceWithoutSelecting() {
        tree->selectItem(a);
        takeLog();
        const QPoint pos = at(c);
        QTest::mousePress(port, Qt::RightButton, {}, pos);
        // The menu event is sent by hand between press and release. The single log entry shows
        // that neither of those reports a pen or a gesture of its own.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, port->mapToGlobal(pos));
        QApplication::sendEvent(port, &menu);
        QTest::mouseRelease(port, Qt::RightButton, {}, pos);
        QCOMPARE(takeLog(), QStringList({"gesture 1000"}));
        QCOMPARE(handler->gestures.value(0), port->mapToGlobal(pos));
        QCOMPARE(tree->selectedItem(), a);
        // The menu key asks for the menu of the selected item.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(QApplication::focusWidget(), &menuKey);
        QCOMPARE(tree->hitTest(tree->mapFromGlobal(handler->gestures.value(1))), a);
    }

    void penDownComesFirstAndMayEmptyTheTree() {
        tap(b);
        // The pen's point is reported in the tree's coordinates, not the viewport's.
        QCOMPARE(handler->penDowns.value(0), port->mapTo(tree, at(b)));
        takeLog();
        // Empties the tree before the tap has chosen an item, so the rest of the tap finds no row
        // and logs no selection change.
        handler->onPenDown = [&](QPoint) { tree->deleteAllItems(); };
        tap(c);
        QCOMPARE(takeLog(), QStringList({"pen b"}));
        QCOMPARE(tree->itemCount(), 0);
        QCOMPARE(tree->selectedItem(), TreeItem());
    }
};

QTEST_MAIN(TreeControlInputTest)
#include "tree_control_input_test.moc"
