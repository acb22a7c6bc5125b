// The document/view machinery: hint delivery, command routing and the frame's parts.
#include "platform/framework/Application.hpp"
#include "platform/framework/CommandBar.hpp"
#include "platform/framework/Document.hpp"
#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/SingleDocTemplate.hpp"
#include "platform/framework/StaticSplitter.hpp"
#include "platform/framework/View.hpp"
#include "res/Menus.hpp"
#include "res/Pictures.hpp"
#include "tests/support/ScriptedPrompts.hpp"

#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using Log = QStringList;

// Writes its callbacks into a log shared with the document, frame and application, so one list
// shows the order of events across them. The log is held by reference and must outlive the view.
class LoggingView : public pf::View {
public:
    LoggingView(QString name, Log& log) : name_(std::move(name)), log_(log) {}
    void onUpdate(pf::View* sender, int hint) override {
        // An entry reads name:hint, with a star added when the view hears of its own update, so a
        // star in a log would show that the sender was not skipped.
        log_ << QStringLiteral("%1:%2%3").arg(name_).arg(hint).arg(sender == this ? "*" : "");
        // Runs after the entry is written, so the entries of an update started inside onHint
        // follow this one.
        if (onHint)
            onHint(hint);
    }
    void onDestroy() override { log_ << name_ + QStringLiteral(":destroy"); }
    void bind(int id) {
        bindCommand(id, [this, id] { log_ << QStringLiteral("%1 ran %2").arg(name_).arg(id); });
    }
    std::function<void(int)> onHint;

private:
    QString name_;
    Log& log_;
};

class LoggingDoc : public pf::Document {
public:
    explicit LoggingDoc(Log& log) : log_(log) {}
    void bind(int id) {
        bindCommand(id, [this, id] { log_ << QStringLiteral("doc ran %1").arg(id); });
    }

private:
    Log& log_;
};

// A frame with two stacked logging views and a command bar. The top and bottom pointers are filled
// by the factories given to the splitter, so they stay null until onCreateClient has run.
class TwoPaneFrame : public pf::FrameWindow {
public:
    TwoPaneFrame(Log& log) : log_(log) {}
    int onCreate() override {
        // The steps run in turn; the first that fails skips the rest and makes the result -1.
        if (!bar.create(this, 0, 1) || !bar.insertMenuBar(res::menuBar()) ||
            !bar.loadToolBar(res::toolBar()))
            return -1;
        return 0;
    }
    bool onCreateClient(pf::CreateContext& context) override {
        // The grid of two rows and one column comes first, then the views from top to bottom. The
        // start-up test expects the initial updates in that same order.
        return splitter.createStatic(this, 2, 1) &&
               splitter.createView(
                   0, 0, [this] { return top = new LoggingView("top", log_); }, QSize(0, 140),
                   context) &&
               splitter.createView(
                   1, 0, [this] { return bottom = new LoggingView("bottom", log_); }, QSize(),
                   context);
    }
    void bind(int id) {
        bindCommand(id, [this, id] { log_ << QStringLiteral("frame ran %1").arg(id); });
    }
    pf::StaticSplitter splitter;
    pf::CommandBar bar;
    LoggingView* top = nullptr;
    LoggingView* bottom = nullptr;

private:
    Log& log_;
};

class TestApp : public pf::Application {
public:
    explicit TestApp(Log& log) : log_(log) {
        // Command 900 is bound like 901 but also named as the close command, so a request to close
        // shows up in the log as "app ran 900".
        setCloseCommand(900);
        bindCommand(900, [this] { log_ << "app ran 900"; });
        bindCommand(901, [this] { log_ << "app ran 901"; });
    }
    bool initInstance() override {
        addDocTemplate(std::make_unique<pf::SingleDocTemplate>(
            128, [this] { return std::make_unique<LoggingDoc>(log_); },
            [this] { return new TwoPaneFrame(log_); },
            pf::SingleDocTemplate::Resources{QStringLiteral("Title\n\nrest"), QIcon(), {}}));
        return processShellCommand();
    }
    // The unchecked casts hold because the one template registered in initInstance builds a
    // TwoPaneFrame and a LoggingDoc.
    TwoPaneFrame* frame() const { return static_cast<TwoPaneFrame*>(mainWindow()); }
    LoggingDoc* doc() const { return static_cast<LoggingDoc*>(document()); }

private:
    Log& log_;
};

} // namespace

class FrameworkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { res::initPictures(); }

    void startUpGivesInitialUpdatesInCreationOrderAfterTheViewsExist() {
        // Declared before the application because locals are destroyed in reverse order: views
        // that go down with the application can still write their destroy entries.
        Log log;
        TestApp app(log);
        QVERIFY(app.start());
        QCOMPARE(log, Log({"top:0", "bottom:0"}));
        QCOMPARE(app.frame()->activeView(), app.frame()->top);
        QCOMPARE(app.frame()->windowTitle(), QStringLiteral("Title"));
    }

    void hintsReachEveryViewInOrderAndNest() {
        Log log;
        TestApp app(log);
        QVERIFY(app.start());
        log.clear();
        auto* frame = app.frame();
        // A hint sent while another is delivered completes before the outer delivery goes on.
        frame->top->onHint = [&](int hint) {
            if (hint == 1)
                app.doc()->updateAllViews(nullptr, 5);
        };
        app.doc()->updateAllViews(nullptr, 1);
        QCOMPARE(log, Log({"top:1", "top:5", "bottom:5", "bottom:1"}));

        log.clear();
        // The view named as the sender is left out, so just the top view hears hint 2.
        app.doc()->updateAllViews(frame->bottom, 2);
        QCOMPARE(log, Log({"top:2"}));
    }

    void commandsGoToTheActiveViewThenDocumentThenFrameThenApplication() {
        Log log;
        TestApp app(log);
        QVERIFY(app.start());
        auto* frame = app.frame();
        // The ids overlap: 10 is bound in both views and the document, 11 in the document and the
        // frame. One call must run one handler, the first on the route, so a second entry for
        // either id fails the comparison.
        frame->top->bind(10);
        frame->bottom->bind(10);
        app.doc()->bind(10);
        app.doc()->bind(11);
        frame->bind(11);
        frame->bind(12);
        log.clear();
        QVERIFY(frame->routeCommand(10));
        QVERIFY(frame->routeCommand(11));
        QVERIFY(frame->routeCommand(12));
        QVERIFY(frame->routeCommand(901));
        QVERIFY(!frame->routeCommand(999));
        QCOMPARE(log, Log({"top ran 10", "doc ran 11", "frame ran 12", "app ran 901"}));

        frame->setActiveView(frame->bottom);
        log.clear();
        QVERIFY(frame->routeCommand(10));
        QCOMPARE(log, Log({"bottom ran 10"}));
        // The state is looked up along the route as well: 12 finds the frame's handler, 999 finds
        // none.
        QVERIFY(!frame->commandState(999).enabled);
        QVERIFY(frame->commandState(12).enabled);
    }

    void firstRowStartsAtItsHeightAndKeepsItWhenTheWindowGrows() {
        Log log;
        TestApp app(log);
        QVERIFY(app.start());
        auto* frame = app.frame();
        frame->resize(300, 500);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(frame->top->height(), 140);
        QVERIFY(frame->bottom->height() > 200);
        frame->resize(300, 700);
        // The extra 200 pixels have to go to the bottom row. The check is repeated because the new
        // layout may arrive through the event loop.
        QTRY_VERIFY(frame->bottom->height() > 400);
        QCOMPARE(frame->top->height(), 140);
    }

    void menuItemsAndButtonsRouteTheirCommandsAndShowState() {
        Log log;
        TestApp app(log);
        QVERIFY(app.start());
        auto* frame = app.frame();
        frame->bind(32782);
        frame->top->bind(57643);
        // click() does nothing on a disabled button, so the buttons are refreshed once the
        // handlers are bound.
        frame->bar.refreshButtons();
        log.clear();
        QToolButton* newNote = frame->bar.button(32782);
        QVERIFY(newNote);
        QVERIFY(!newNote->icon().isNull());
        newNote->click();
        QCOMPARE(log, Log({"frame ran 32782"}));
        log.clear();

        QToolButton* edit = frame->bar.button(105);
        QVERIFY(edit && edit->menu());
        QCOMPARE(edit->text(), QStringLiteral("Edit"));
        // The menu is not opened here, so its signal is emitted by hand before the enabled states
        // of its items are checked.
        emit edit->menu()->aboutToShow();
        QAction* undo = frame->findChild<QAction*>("command57643");
        QAction* redo = frame->findChild<QAction*>("command57644");
        QVERIFY(undo && redo);
        QVERIFY(edit->menu()->actions().contains(undo) && edit->menu()->actions().contains(redo));
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled()); // no target handles Redo
        undo->trigger();
        QCOMPARE(log, Log({"top ran 57643"}));

        QVERIFY(frame->bar.checkButton(32781, true));
        QVERIFY(frame->bar.isButtonChecked(32781));
        QVERIFY(frame->bar.checkButton(32781, false));
        QVERIFY(!frame->bar.isButtonChecked(32781));
        QVERIFY(!frame->bar.checkButton(4242, true));
    }

    void closingTheWindowAsksTheApplicationsCloseCommand() {
        Log log;
        TestApp app(log);
        QVERIFY(app.start());
        log.clear();
        QCloseEvent event;
        // The frame must refuse the event and run the close command in its place.
        QCoreApplication::sendEvent(app.frame(), &event);
        QVERIFY(!event.isAccepted());
        QCOMPARE(log, Log({"app ran 900"}));
    }

    void aCloseRequestedWhileAPromptWaitsComesAfterTheAnswer() {
        Log log;
        TestApp app(log);
        QVERIFY(app.start());
        log.clear();
        testing_support::ScriptedPrompts prompts;
        prompts.answerModal([&](QDialog&) {
            app.requestClose(); // as the end of the desktop session does
            log << "answered";
            return int(QDialog::Accepted);
        });
        QDialog dialog;
        pf::Prompts::runModal(dialog);
        // runModal has returned, yet the close command has not run: it is left to the event loop,
        // which the next check lets turn.
        QCOMPARE(log, Log({"answered"}));
        QTRY_COMPARE(log, Log({"answered", "app ran 900"}));
    }

    void closingTheDocumentTellsEveryViewBeforeTheFrameGoes() {
        Log log;
        TestApp app(log);
        QVERIFY(app.start());
        // A QPointer turns null when the frame is deleted. That may happen after closeAllDocuments
        // returns, so the last check waits for it.
        QPointer<pf::FrameWindow> frame = app.frame();
        log.clear();
        app.closeAllDocuments();
        QCOMPARE(log, Log({"top:destroy", "bottom:destroy"}));
        QVERIFY(!app.document());
        QTRY_VERIFY(frame.isNull());
    }
};

QTEST_MAIN(FrameworkTest)
#include "framework_test.moc"
