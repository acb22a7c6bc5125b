/*
 * Drives the main window as a user would, mostly through synthetic mouse and key events. Rows are
 * looked up by label, and their rectangles are then mapped into the coordinates of whatever
 * receives the click. Closing goes through the menu's action instead, and auto-save is written
 * straight to the settings.
 */
#include "tests/support/Person.hpp"

#include "notepane/CNotesPreview.hpp"
#include "platform/ink/InkEditor.hpp"
#include "res/ResourceIds.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/support/RunningApp.hpp"

#include <QAction>
#include <QTest>
#include <QWindow>

namespace testing_support::person {

// Looks at direct children only, in order, so the first of several equal labels wins.
pf::TreeItem itemNamed(const pf::TreeControl& tree, const QString& text, pf::TreeItem parent) {
    for (pf::TreeItem at = tree.firstChild(parent); at; at = tree.nextSibling(at))
        if (tree.itemText(at) == text)
            return at;
    return {};
}

void tap(pf::TreeControl& tree, pf::TreeItem item) {
    // The viewport receives the click, so the point is mapped into it from the tree's coordinates.
    // Nothing scrolls here: the row must already be visible.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      tree.viewport()->mapFrom(&tree, tree.itemRect(item).center()));
}

QPoint rightClick(RunningApp& app, pf::TreeControl& tree, pf::TreeItem item) {
    // Scrolling comes before the rectangle is read, since it can move the row.
    tree.ensureVisible(item);
    const QPoint centre = tree.mapTo(app.frame(), tree.itemRect(item).center());
    QTest::mouseClick(app.frame()->windowHandle(), Qt::RightButton, {}, centre);
    return centre;
}

void clickButton(RunningApp& app, int command) {
    // The button is found as a person finds it: by the command's action, which it shows.
    QAction* action = app.frame()->findCommandAction(command);
    // On failure this returns from clickButton only; the calling test runs on.
    QVERIFY2(action, "no action for the command");
    QTest::mouseClick(app.frame()->commandBar().widgetForAction(action), Qt::LeftButton);
}

void toolsClose(RunningApp& app) {
    app.frame()->findChild<QAction*>(QStringLiteral("actionClose"))->trigger();
    // No event loop is running to carry out deleteLater, so pending deletions are delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void drawLine(QWidget* page, QPoint from, QPoint to) {
    QTest::mousePress(page, Qt::LeftButton, {}, from);
    // Multiplying before dividing makes the last move land exactly on the end point: from x = 0 to
    // 80 the moves are at 10, 20, up to 80.
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(page, from + (to - from) * i / 8);
    QTest::mouseRelease(page, Qt::LeftButton, {}, to);
}

void lasso(QWidget* page, QRect area) {
    const QPoint corners[] = {area.topLeft(), area.topRight(), area.bottomRight(),
                              area.bottomLeft(), area.topLeft()};
    QTest::mousePress(page, Qt::LeftButton, {}, corners[0]);
    // Each side starts at the previous corner, and the fifth corner repeats the first, which
    // closes the loop after 16 moves.
    for (int c = 1; c < 5; ++c)
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(page, corners[c - 1] + (corners[c] - corners[c - 1]) * i / 4);
    QTest::mouseRelease(page, Qt::LeftButton, {}, corners[4]);
}

void typeInNote(RunningApp& app, const QString& text) {
    pf::ink::InkEditor* editor = app.frame()->notePane()->Editor();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClicks(editor, text);
}

void turnOnAutoSave() {
    CRegistryKey key(pf::RegistryRoot::LocalMachine, CQuilleryDoc::SettingsKey, true);
    key.WriteDword(QStringLiteral("AutoSave"), 1);
}

} // namespace testing_support::person
