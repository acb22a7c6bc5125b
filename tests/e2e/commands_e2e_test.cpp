// The commands as a desktop user meets them: one action per command, shared by its menu item,
// picture button and shortcut; shortcut hints in the menus; the menus opened from the keyboard.
#include "app/CMainFrame.hpp"
#include "notepane/CNotesPreview.hpp"
#include "platform/ink/InkEditor.hpp"
#include "res/ResourceIds.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/TempDevice.hpp"
#include "tree/CQuilleryView.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using testing_support::RunningApp;
using testing_support::TempDevice;

namespace {

QAction* actionNamed(RunningApp& app, const char* name) {
    return app.frame()->findChild<QAction*>(QLatin1String(name));
}

// The object name of the menu that `press` opens (it is closed again at once); empty when
// none opens.
QString menuOpenedBy(const std::function<void()>& press) {
    QString opened;
    bool looked = false;
    // Runs in the opened menu's own event loop, or after `press` when no menu blocked it.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = menu->objectName();
            menu->close();
        }
        looked = true;
    });
    press();
    if (!QTest::qWaitFor([&] { return looked; }))
        return QStringLiteral("(the menu did not close)");
    return opened;
}

} // namespace

class CommandsEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void eachCommandIsOneNamedActionCarryingItsNumber_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("menu"); // the menu-bar button whose menu holds it; 0: a button
        QTest::newRow("Undo") << "actionUndo" << res::ID_EDIT_UNDO << res::ID_MENU_EDIT;
        QTest::newRow("Select All")
            << "actionSelectAll" << res::ID_EDIT_SELECT_ALL << res::ID_MENU_EDIT;
        QTest::newRow("About") << "actionAbout" << res::ID_APP_ABOUT << res::ID_MENU_TOOLS;
        QTest::newRow("Options") << "actionOptions" << res::ID_OPTIONS << res::ID_MENU_TOOLS;
        QTest::newRow("Close") << "actionClose" << res::ID_CLOSE << res::ID_MENU_TOOLS;
        QTest::newRow("New Note") << "actionNewNote" << res::ID_NEW_NOTE << 0;
        QTest::newRow("New Folder") << "actionNewFolder" << res::ID_NEW_FOLDER << 0;
        QTest::newRow("Pen Mode") << "actionPenMode" << res::ID_PEN_MODE << 0;
        QTest::newRow("Erase") << "actionErase" << res::ID_ERASE << 0;
    }
    void eachCommandIsOneNamedActionCarryingItsNumber() {
        QFETCH(QString, name);
        QFETCH(int, command);
        QFETCH(int, menu);
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        const QList<QAction*> named = app.frame()->findChildren<QAction*>(name);
        QCOMPARE(named.size(), 1);
        QAction* action = named.first();
        QCOMPARE(action->data().toInt(), command);
        QCOMPARE(app.frame()->findCommandAction(command), action);
        pf::CommandBar& bar = app.frame()->commandBar();
        if (menu)
            QVERIFY(bar.menu(menu)->actions().contains(action));
        else // the picture button is the action itself
            QCOMPARE(bar.button(command)->defaultAction(), action);
    }

    void noActionIsLeftWithoutAName() {
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        QSet<QString> names;
        int commands = 0;
        for (QAction* action : app.frame()->findChildren<QAction*>()) {
            if (!action->data().isValid())
                continue;
            ++commands;
            QVERIFY2(action->objectName().startsWith(QLatin1String("action")),
                     qPrintable(action->objectName()));
            names.insert(action->objectName());
        }
        QVERIFY(commands > 0);
        QCOMPARE(names.size(), commands); // no two share a name
    }

    void theEditMenuShowsTheShortcutsBesideItsItems() {
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        QMenu* edit = app.frame()->commandBar().menu(res::ID_MENU_EDIT);
        const struct {
            const char* name;
            QKeySequence keys;
        } expected[] = {{"actionUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
                        {"actionCut", QKeySequence(Qt::CTRL | Qt::Key_X)},
                        {"actionCopy", QKeySequence(Qt::CTRL | Qt::Key_C)},
                        {"actionPaste", QKeySequence(Qt::CTRL | Qt::Key_V)}};
        for (const auto& item : expected) {
            QAction* action = actionNamed(app, item.name);
            QVERIFY2(action && edit->actions().contains(action), item.name);
            QCOMPARE(action->shortcut(), item.keys);
        }
    }

    void aShortcutRunsItsCommandOnceTheCommandCanRun() {
        TempDevice device;
        RunningApp app;
        app.app().onNewDevice(); // the welcome note, open in the pane
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::ink::InkEditor* editor = app.frame()->notePane()->Editor();
        QVERIFY(!actionNamed(app, "actionUndo")->isEnabled()); // nothing to undo yet
        const int before = editor->textLength();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QCOMPARE(editor->textLength(), before + 2);
        // From the tree, so only the window's shortcut can undo; nothing was routed since the
        // typing, so the action learns only now that Undo can run.
        app.frame()->tree()->setFocus();
        QTRY_VERIFY(app.frame()->tree()->hasFocus());
        QTest::keyClick(app.frame()->tree(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(editor->textLength() < before + 2);
    }

    void theKeyboardOpensTheMenus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inNote"); // the focus in the note's editor, else in the tree
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+E") << int(Qt::Key_E) << int(Qt::AltModifier) << false << "editMenu";
        QTest::newRow("Alt+T") << int(Qt::Key_T) << int(Qt::AltModifier) << false << "toolsMenu";
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << false << "editMenu";
        QTest::newRow("Alt+T in the note")
            << int(Qt::Key_T) << int(Qt::AltModifier) << true << "toolsMenu";
    }
    void theKeyboardOpensTheMenus() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, inNote);
        QFETCH(QString, menu);
        TempDevice device;
        RunningApp app;
        app.app().onNewDevice(); // the welcome note, open in the pane
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        pf::ink::InkEditor* editor = app.frame()->notePane()->Editor();
        const QString text = editor->content().text;
        QWidget* focus = inNote ? static_cast<QWidget*>(editor) : app.frame()->tree();
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        QCOMPARE(menuOpenedBy([&] {
                     QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                 }),
                 menu);
        QCOMPARE(editor->content().text, text); // the key typed nothing
    }

    void aFocusedMenuButtonOpensOnReturnAndSpace_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aFocusedMenuButtonOpensOnReturnAndSpace() {
        QFETCH(int, key);
        TempDevice device;
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowActive(app.frame()));
        QToolButton* tools = app.frame()->commandBar().button(res::ID_MENU_TOOLS);
        tools->setFocus();
        QTRY_VERIFY(tools->hasFocus());
        QCOMPARE(menuOpenedBy([&] { QTest::keyClick(tools, Qt::Key(key)); }),
                 QStringLiteral("toolsMenu"));
        // Another key on the button opens nothing.
        QCOMPARE(menuOpenedBy([&] { QTest::keyClick(tools, Qt::Key_A); }), QString());
    }
};

QTEST_MAIN(CommandsEndToEndTest)
#include "commands_e2e_test.moc"
