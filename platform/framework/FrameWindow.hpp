#pragma once

#include "platform/framework/CommandTarget.hpp"

#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAction;

namespace pf {

class Application;
class Document;
class View;

/// What a frame asks for before its window exists; preCreateWindow may change it.
struct WindowCreateParams {
    QString title;
    unsigned style = 0;
};

/// One keyboard shortcut and the command it gives.
struct Accelerator {
    QKeySequence keys;
    int command = 0;
};

/// Hands the document to the views the frame creates.
struct CreateContext {
    Document* document = nullptr;
};

/// The main window: it holds the command bar and the panes, and routes commands. Each command
/// is one QAction of the frame, whatever shows it (a menu, a picture button, a shortcut).
class FrameWindow : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    FrameWindow();
    ~FrameWindow() override;

    /// Adjusts the creation parameters; false stops the window from being created.
    virtual bool preCreateWindow(WindowCreateParams&) { return true; }
    /// Builds the frame's own parts (command bar); -1 fails the creation.
    virtual int onCreate() { return 0; }
    /// Builds the client area (splitter and views); false fails the creation.
    virtual bool onCreateClient(CreateContext&) { return false; }

    /// Runs the creation steps in order; false when any of them fails.
    bool create(Document* document, const WindowCreateParams& params, const QIcon& icon);

    /// Gives each command's shortcut to its action (made when no menu or button has it), so
    /// the menus show the keys beside the commands.
    void installAccelerators(const std::vector<Accelerator>& accelerators);

    /// Names the actions made from now on: `names(command)` is an action's object name;
    /// without one, or for an empty name, it is "command" and the number.
    void setCommandNames(std::function<QString(int)> names);
    /// The object name that the action of `command` has, or will have.
    QString commandName(int command) const;
    /// The action of `command`, made on first use: the number is its data, and triggering it
    /// routes the command.
    QAction* commandAction(int command);
    /// The action of `command`; nullptr when none was made.
    QAction* findCommandAction(int command) const;
    /// Enables each action as the first target that knows its command says.
    void refreshCommandActions();

    /// The title the window was created with, before any view named what it shows.
    const QString& createdTitle() const { return title_; }

    View* activeView() const { return activeView_; }
    void setActiveView(View* view);
    Document* document() const { return document_; }

    /// Offers `id` to the active view, the document, this frame and the application, in
    /// that order. True when one of them handled it.
    bool routeCommand(int id);
    /// The state of `id` from the first target that knows it; disabled when none does.
    CommandState commandState(int id);

    /// Destroys the window: every view is told (onDestroy), then the frame goes.
    void destroyWindow();

signals:
    /// A command was routed (handled or not); the command bar refreshes its buttons.
    void commandRouted(int id);
    /// Another view now receives commands first; the command bar refreshes its buttons.
    void activeViewChanged();

protected:
    /// Before a key can reach a shortcut, the actions learn whether their commands can run now,
    /// so a shortcut runs exactly the commands that its menu would offer.
    bool event(QEvent* event) override;
    /// The window's close button and the end of the desktop session close the application
    /// through its Close command, so the open note is saved and remembered.
    void closeEvent(QCloseEvent* event) override;

private:
    friend class Document;
    Document* document_ = nullptr;
    QString title_;
    View* activeView_ = nullptr;
    bool destroying_ = false;
    std::function<QString(int)> commandNames_;
    std::map<int, QAction*> actions_;
};

} // namespace pf
