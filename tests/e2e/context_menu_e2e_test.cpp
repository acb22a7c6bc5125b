// The tree's context menu through the real main window: a right click on a note shows the
// menu, and Delete, once confirmed, removes the note from the storage and the tree.
#include "platform/storage/Storage.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"
#include "tree/CQuilleryView.hpp"

#include <QTest>

using pf::TreeItem;
using testing_support::RunningApp;

namespace {

const QString Root = QStringLiteral("\\My Documents");

TreeItem itemNamed(const pf::TreeControl& tree, const QString& text) {
    for (TreeItem at = tree.firstChild(); at; at = tree.nextSibling(at))
        if (tree.itemText(at) == text)
            return at;
    return {};
}

} // namespace

class ContextMenuEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void aRightClickOnANoteOffersDeleteWhichRemovesIt() {
        testing_support::TempDevice device;
        testing_support::ScriptedPrompts prompts;
        device.writeFile(Root + "\\List.pwi"); // empty files are valid, empty notes
        device.writeFile(Root + "\\Old.pwi");
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::TreeControl& tree = app.frame()->tree()->treeControl();
        const TreeItem old = itemNamed(tree, "Old.pwi");
        QVERIFY(old);

        prompts.answerPopup(res::ID_DELETE);
        prompts.answerMessage(pf::IdYes);
        // Through the window, as the system delivers a click: that is what makes the toolkit
        // ask for a context menu too.
        const QPoint centre = tree.mapTo(app.frame(), tree.itemRect(old).center());
        QTest::mouseClick(app.frame()->windowHandle(), Qt::RightButton, {}, centre);

        QVERIFY(prompts.allAnswered());
        QCOMPARE(prompts.asked().size(), std::size_t(2));
        const pf::PopupRequest& popup = prompts.asked()[0].popup;
        QCOMPARE(popup.screenPos, app.frame()->mapToGlobal(centre));
        QVERIFY(popup.menu.find(res::ID_DELETE));
        QVERIFY(!popup.menu.find(res::ID_SELECT_NOTE)->grayed);
        QCOMPARE(prompts.asked()[1].message.text, "Delete Note: \n" + Root + "\\Old.pwi");
        QVERIFY(!pf::Storage::exists(Root + "\\Old.pwi"));
        QVERIFY(!tree.contains(old));
        QVERIFY(itemNamed(tree, "List.pwi"));
        QCOMPARE(app.doc()->ActiveFileName, QString());
        app.close();
    }
};

QTEST_MAIN(ContextMenuEndToEndTest)
#include "context_menu_e2e_test.moc"
