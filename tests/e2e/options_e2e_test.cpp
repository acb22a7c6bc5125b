// Tools > Options through the real window: the dialog's answers reach the document, and the
// settings store holds them after Tools > Close.
#include "app/CQuilleryDoc.hpp"
#include "platform/tree/TreeControl.hpp"
#include "res/Dialogs.hpp"
#include "res/ResourceIds.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/dialogs/DialogDriver.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QCheckBox>
#include <QMenu>
#include <QTest>

using namespace testing_support;

// One path from end to end: a dialog driven by script changes two settings, the document and the
// tree must follow at once, and after the window has closed the same values are read back from the
// settings store.
class OptionsEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void autoSaveOnAndAnotherRootThroughToolsOptions() {
        TempDevice device;
        const QString card = QStringLiteral("\\Storage Card\\My Documents");
        // One note under each root, with different names, so the tree's content shows which root
        // is in use.
        device.writeFile(card + QStringLiteral("\\Trip.pwi"));
        device.writeFile(QStringLiteral("\\My Documents\\Home.pwi"));
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowExposed(app.frame()));

        ScriptedPrompts prompts;
        QString picked;
        // Runs while the dialog is open, inside trigger() below. It works the real controls and
        // returns the result of pressing OK; picked carries the chosen text out for the checks.
        prompts.answerModal([&](QDialog& d) {
            QTest::mouseClick(control<QCheckBox>(d, res::IDC_AUTO_SAVE), Qt::LeftButton);
            auto* root = control<QComboBox>(d, res::IDC_ROOT_FOLDER);
            QTest::keyClick(root, Qt::Key_Down); // the second entry of the list
            picked = root->currentText();
            return pressOk(d);
        });
        QAction* options = app.frame()->findChild<QAction*>(QStringLiteral("actionOptions"));
        QVERIFY(options);
        // trigger() works without opening a menu, so it is checked separately that the action
        // really stands in the Tools menu.
        QVERIFY(app.frame()->commandBar().menu(res::ID_MENU_TOOLS)->actions().contains(options));
        options->trigger();
        QVERIFY(prompts.allAnswered());
        QCOMPARE(picked, card);
        QCOMPARE(app.doc()->AutoSave, 1u);
        QCOMPARE(app.doc()->rootFolder, card);
        // No note of the new root has been opened yet, and the old root's path must not stay
        // behind.
        QCOMPARE(app.doc()->ActiveFileName, QString());
        // The tree shows the new root's notes, and only those.
        pf::TreeControl& tree = app.treeControl();
        // A single item: Trip.pwi is at the top level with no row for its folder, and Home.pwi of
        // the former root is gone.
        QCOMPARE(tree.itemCount(), 1);
        QCOMPARE(tree.itemText(tree.firstChild()), QStringLiteral("Trip.pwi"));

        // The store is read only after the close, when the document no longer exists and so cannot
        // be the source of the values.
        app.close();
        QVERIFY(!app.app().document());
        CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
        QCOMPARE(key.ReadDword(QStringLiteral("AutoSave"), CRegistryKey::NO_WRITE_BACK), 1u);
        QCOMPARE(key.ReadString(QStringLiteral("rootFolder"), QString()), card);
        QCOMPARE(key.ReadString(QStringLiteral("ActiveFileName"), QString()), QString());
        // Compared in full and in order: the chosen folder is last in the store, although the
        // dialog listed it second.
        QCOMPARE(storedRootList(), QStringList({QStringLiteral("\\My Documents"),
                                                QStringLiteral("\\Storage Card2\\My Documents"),
                                                QStringLiteral("-Empty-"), card}));
    }
};

QTEST_MAIN(OptionsEndToEndTest)
#include "options_e2e_test.moc"
