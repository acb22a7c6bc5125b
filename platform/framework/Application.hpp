#pragma once

#include "platform/framework/CommandTarget.hpp"

#include <QString>
#include <QStringList>
#include <memory>

namespace pf {

class TerminationSignals;

class Document;
class FrameWindow;
class SingleDocTemplate;

/// The application object: one per run, the last target of command routing.
class Application : public CommandTarget {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The application object of this run, or nullptr.
    static Application* instance();

    /// Starts the application; false ends it.
    virtual bool initInstance() = 0;
    /// Called by run, before initInstance, when the device folder was just created.
    virtual void onNewDevice() {}
    /// A later start of the program on the same device folder handed over its command line
    /// (with the folder it was started in) instead of running beside this one.
    virtual void onArgumentsHandedOver(const QStringList& arguments, const QString& workingFolder) {
        Q_UNUSED(arguments);
        Q_UNUSED(workingFolder);
    }

    /// Runs the window on the device folder already opened (Device::open): the Qt
    /// application, initInstance, then the event loop until the main window is gone. Returns
    /// the exit code. When the program already runs on that device folder, this start hands
    /// its command line to that one and ends (0), or ends with a message (1) when that one
    /// does not answer.
    int runWindow(int argc, char** argv);
    /// Names the application and runs initInstance inside an existing Qt application (the
    /// device folder must be open). Tests start the program this way. A settings store that
    /// another program holds is waited for once in it (RegistryWaitOnce), with onNewDevice
    /// when runWindow calls both.
    bool start();

    /// The program file's name without its extension: the caption of every message box.
    const QString& appName() const { return appName_; }
    /// The name under which the framework would keep its own settings (it keeps none).
    void setRegistryKey(const QString& key) { registryKey_ = key; }
    const QString& registryKey() const { return registryKey_; }

    void addDocTemplate(std::unique_ptr<SingleDocTemplate> docTemplate);
    /// Acts on the command line: a plain start opens a new document. False when that fails.
    bool processShellCommand();

    FrameWindow* mainWindow() const;
    Document* document() const;
    /// Hides the application's windows, the main window first.
    void hideApplication();
    /// Closes every document; the application ends when its main window is gone. False when
    /// a document refused to close: it stays open.
    bool closeAllDocuments();

    /// The command that closes the application in order; the window's close button and the
    /// end of the desktop session give it (after any prompt that is waiting for its answer).
    void setCloseCommand(int command) { closeCommand_ = command; }
    void requestClose();
    /// SIGTERM, SIGINT or SIGHUP arrived (handled on the event loop, never inside the signal
    /// handler): closes in order as the close command does. Nobody may be there to answer.
    virtual void onTerminationSignal() { requestClose(); }

private:
    /// Names the application after its program file; message boxes carry the name.
    void takeName();

    QString appName_;
    QString registryKey_;
    std::unique_ptr<SingleDocTemplate> template_;
    std::unique_ptr<TerminationSignals> signals_;
    int closeCommand_ = 0;
    bool closing_ = false;
    bool closeDeferred_ = false;
    static constexpr int DeferredCloseRetryMs = 50;
};

} // namespace pf
