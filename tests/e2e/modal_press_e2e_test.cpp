// A question raised while the tree handles a mouse press: the release lands on the question,
// never on the tree, and the next tap must still be taken at once.
#include "notepane/CNotesPreview.hpp"
#include "platform/ink/InkEditor.hpp"
#include "platform/tree/TreeControl.hpp"
#include "tests/support/Person.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWindow>

using pf::TreeItem;
using testing_support::RunningApp;
using namespace testing_support::person;

namespace {

const QString Root = QStringLiteral("\\My Documents");

} // namespace

class ModalPressEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void aTapAfterTheSaveQuestionOfATapOpensItsNoteAtOnce() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        for (const char* name : {"a", "b", "c"})
            device.writeNote(Root + "\\" + name + ".pwi", QString::fromLatin1(name));
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowExposed(app.frame()));
        pf::TreeControl& tree = app.treeControl();
        CNotesPreview* pane = app.frame()->notePane();
        tap(tree, itemNamed(tree, "a.pwi"));
        QTest::keyClicks(pane->Editor(), "changed ");
        QVERIFY(pane->Editor()->isModified());

        // Through the window, as the system delivers them: the toolkit's own record of the
        // button and of the widget it went down on is part of what is tested.
        QWindow* window = app.frame()->windowHandle();
        const auto rowOf = [&](const char* name) {
            const QRect row = tree.itemRect(itemNamed(tree, QString::fromLatin1(name)));
            return tree.mapTo(app.frame(), row.center());
        };
        // The press on b asks whether to save a. The question is a real modal window with an
        // event loop of its own; the button comes up over the tree, which it blocks.
        prompts.answerMessage(pf::IdNo);
        prompts.whileAsking([&] {
            QDialog question(app.frame());
            question.setModal(true);
            question.resize(200, 100);
            QTimer::singleShot(0, &question, [&] {
                QVERIFY(QTest::qWaitForWindowExposed(&question));
                QTest::mouseRelease(window, Qt::LeftButton, {}, rowOf("b.pwi"));
                question.accept();
            });
            question.exec();
        });
        QTest::mousePress(window, Qt::LeftButton, {}, rowOf("b.pwi"));
        prompts.whileAsking({});
        QVERIFY(prompts.allAnswered());
        QCOMPARE(prompts.messages().back().text, QStringLiteral("Save Note:\n") + Root + "\\a.pwi");
        QCOMPARE(pane->CurrentPath(), Root + "\\b.pwi");

        // The first tap on c opens it; nothing of the press on b is left over (no context
        // menu from a press still held, which the script would refuse).
        QTest::mouseClick(window, Qt::LeftButton, {}, rowOf("c.pwi"));
        QCOMPARE(pane->CurrentPath(), Root + "\\c.pwi");
        QCOMPARE(tree.itemText(tree.selectedItem()), QStringLiteral("c.pwi"));
        // And the window has the focus back: a tap in the note puts the caret and the focus
        // there.
        const QPoint inNote = pane->Editor()->viewport()->mapTo(app.frame(), QPoint(40, 8));
        QTest::mouseClick(window, Qt::LeftButton, {}, inNote);
        QCOMPARE(pane->Editor()->selection().start, 1); // after "c"
        QTRY_COMPARE(QApplication::focusWidget(), pane->Editor());
    }
};

QTEST_MAIN(ModalPressEndToEndTest)
#include "modal_press_e2e_test.moc"
