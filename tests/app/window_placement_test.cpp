// The main window's first size, and its geometry and note pane height kept in the settings
// store across starts. Run at scale factors 1, 1.5 and 2 (QT_SCALE_FACTOR).
#include "app/CMainFrame.hpp"
#include "model/Preferences.hpp"
#include "model/WindowPlacement.hpp"
#include "settings/CRegistryKey.hpp"
#include "tests/support/RunningApp.hpp"
#include "tests/support/ScriptedPrompts.hpp"
#include "tests/support/TempDevice.hpp"

#include <QScreen>
#include <QSplitter>
#include <QTest>

using testing_support::RunningApp;
using testing_support::TempDevice;

namespace {

// The screen's area without panels and docks, in device-independent pixels. It is read again at
// each call.
QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Finds the splitter by its object name, so renaming it in the frame makes this return nullptr.
QSplitter* splitterOf(RunningApp& app) {
    return app.frame()->findChild<QSplitter*>(QStringLiteral("splitter"));
}

} // namespace

// Each test starts the application on its own TempDevice and compares the frame with the screen or
// with what WindowPlacement::load() gives. The device is declared before the application, so it is
// destroyed after it and outlives whatever the application does while going away.
class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void firstWindowFitsTheScreenWithTheDesignsPaneHeight() {
        TempDevice device;
        testing_support::ScriptedPrompts prompts;
        RunningApp app;
        QVERIFY(app.start());
        // The frame around the window is known only once the window system has shown it, so
        // frameGeometry() is read after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(app.frame()));
        const QRect shown = app.frame()->frameGeometry();
        QVERIFY2(available().contains(shown), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                             .arg(shown.width())
                                                             .arg(shown.height())
                                                             .arg(available().width())
                                                             .arg(available().height())));
        // Room enough for a notes browser: most of a small screen, never a sliver.
        QVERIFY(shown.width() >= std::min(available().width() * 8 / 10, 640));
        // On a 1920x1080 area the window must be at least 640 wide and 800 high; on 640x480 the
        // limits fall to 512 and 384.
        QVERIFY(shown.height() >= std::min(available().height() * 8 / 10, 800));
        QCOMPARE(app.frame()->notePaneHeight(), CMainFrame::NotePaneHeight);
        // Starting and showing the window must not store a placement by itself.
        QVERIFY(!WindowPlacement::load());
    }

    void geometryAndPaneHeightAreRestoredAtTheNextStart() {
        TempDevice device;
        testing_support::ScriptedPrompts prompts;
        const QRect screen = available();
        // On a 1000x800 screen at the origin this is a 500x600 window at 10, 20.
        const QRect moved(screen.x() + 10, screen.y() + 20, screen.width() / 2,
                          screen.height() * 3 / 4);
        {
            // The inner block ends the first application's life before the second one starts.
            RunningApp app;
            QVERIFY(app.start());
            app.frame()->setGeometry(moved);
            QSplitter* splitter = splitterOf(app);
            // The splitter has no height until it is laid out. Setting sizes before that would
            // make the second one negative.
            QTRY_COMPARE(splitter->height() > 0, true);
            // The first size is the note pane's: a third of the window, 200 for a height of 600,
            // with the rest going to the other pane.
            splitter->setSizes({moved.height() / 3, splitter->height() - moved.height() / 3});
            // The window system may apply a geometry later than it was asked for, so the test
            // waits for it before closing.
            QTRY_COMPARE(app.frame()->geometry(), moved);
            app.close();
        }
        const std::optional<WindowPlacement> stored = WindowPlacement::load();
        QVERIFY(stored);
        QCOMPARE(stored->geometry, moved);
        QVERIFY(!stored->maximized);
        RunningApp again;
        QVERIFY(again.start());
        QVERIFY(QTest::qWaitForWindowExposed(again.frame()));
        QCOMPARE(again.frame()->geometry(), moved);
        QCOMPARE(again.frame()->notePaneHeight(), stored->notePaneHeight);
        // The splitter may shift the requested height slightly, so 2 pixels are allowed here,
        // while the restored height above must equal the stored one exactly.
        QVERIFY(std::abs(stored->notePaneHeight - moved.height() / 3) <= 2);
    }

    void aPlacementLargerThanTheScreenIsHeldWithinIt() {
        TempDevice device;
        testing_support::ScriptedPrompts prompts;
        const QRect screen = available();
        // Stored on a larger screen that is gone now: far right, taller than this one.
        WindowPlacement wide;
        // On a 1000x800 screen at the origin this is a 2000x2400 window starting at x 1899, with
        // no part of it on the screen.
        wide.geometry =
            QRect(screen.right() + 900, screen.top() + 50, screen.width() * 2, screen.height() * 3);
        wide.notePaneHeight = screen.height() * 2;
        QVERIFY(wide.store());
        RunningApp app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowExposed(app.frame()));
        QVERIFY(screen.contains(app.frame()->frameGeometry()));
        // The size includes the window's frame. Together with the containment check above, it
        // means the frame fills the available area exactly.
        QCOMPARE(app.frame()->frameGeometry().size(), screen.size());
        // Of the 1600 pixels stored for an 800 high screen, at most 533 may be used.
        QVERIFY(app.frame()->notePaneHeight() <= screen.height() * 2 / 3);
    }

    void aDamagedValueGivesTheFirstPlacement_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("too short") << QByteArray(10, '\x01');
        QTest::newRow("too long") << QByteArray(30, '\x01');
        QByteArray tiny(24, '\0'); // a window 0 pixels wide
        QTest::newRow("no size") << tiny;
    }
    void aDamagedValueGivesTheFirstPlacement() {
        QFETCH(QByteArray, bytes);
        TempDevice device;
        testing_support::ScriptedPrompts prompts;
        {
            // The block closes the key before the value is read back through load().
            CRegistryKey key(pf::RegistryRoot::LocalMachine, Preferences::SettingsKey, true);
            QVERIFY(key.WriteBinary(WindowPlacement::ValueName,
                                    reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    std::uint32_t(bytes.size())));
        }
        QVERIFY(!WindowPlacement::load());
        RunningApp app;
        QVERIFY(app.start());
        // The start must go on with the same geometry as if nothing had been stored, computed here
        // from the same available area.
        QCOMPARE(app.frame()->geometry(), WindowPlacement::firstGeometry(available()));
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
