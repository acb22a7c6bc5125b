#include "platform/framework/Application.hpp"

#include "platform/device/Device.hpp"
#include "platform/framework/Document.hpp"
#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/SingleDocTemplate.hpp"
#include "platform/framework/SingleInstance.hpp"
#include "platform/prompts/Prompts.hpp"
#include "platform/registry/RegistryWaitOnce.hpp"
#include "platform/storage/LeftoverSweep.hpp"
#include "platform/system/TerminationSignals.hpp"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

namespace pf {
namespace {
Application* current = nullptr;
}

Application::Application() {
    current = this;
}

Application::~Application() {
    signals_.reset();
    template_.reset();
    if (current == this)
        current = nullptr;
}

Application* Application::instance() {
    return current;
}

int Application::runWindow(int argc, char** argv) {
    const QDateTime started = QDateTime::currentDateTime();
    QApplication qapp(argc, argv);
    // Two programs on one device folder would save over each other's notes.
    takeName();
    SingleInstance instance(Device::folder());
    switch (instance.claim(qapp.arguments(), QDir::currentPath())) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::Unreachable:
    case SingleInstance::Outcome::Failed:
        QTextStream(stderr) << instance.message() << "\n";
        Prompts::messageBox(instance.message(), MessageButtons::Ok, MessageIcon::Error);
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &qapp,
                     [this](const QStringList& arguments, const QString& workingFolder) {
                         onArgumentsHandedOver(arguments, workingFolder);
                     });
    // Only this program saves on this device folder now: what older saves left goes.
    LeftoverSweep::run(started);
    {
        // The welcome note and the start wait once, together, for a settings store that
        // another program holds.
        const RegistryWaitOnce waitOnce;
        if (Device::isNew())
            onNewDevice();
        if (!start())
            return 1;
    }
    QObject::connect(&qapp, &QGuiApplication::commitDataRequest, &qapp,
                     [this](QSessionManager&) { requestClose(); });
    return qapp.exec();
}

void Application::takeName() {
    appName_ = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    Prompts::setCaption(appName_);
}

bool Application::start() {
    // Every settings key the start opens would otherwise wait in turn for a store that
    // another program holds: the start waits once and then goes on without it.
    const RegistryWaitOnce waitOnce;
    takeName();
    if (!initInstance())
        return false;
    if (FrameWindow* frame = mainWindow())
        QObject::connect(frame, &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });
    // A logout, a shutdown or `kill` closes in order instead of ending the program mid-edit.
    signals_ = std::make_unique<TerminationSignals>();
    QObject::connect(signals_.get(), &TerminationSignals::arrived, qApp,
                     [this](int) { onTerminationSignal(); });
    return true;
}

void Application::addDocTemplate(std::unique_ptr<SingleDocTemplate> docTemplate) {
    template_ = std::move(docTemplate);
}

bool Application::processShellCommand() {
    return template_ && template_->openNewDocument();
}

FrameWindow* Application::mainWindow() const {
    return template_ ? template_->frame() : nullptr;
}

Document* Application::document() const {
    return template_ ? template_->document() : nullptr;
}

void Application::hideApplication() {
    if (FrameWindow* frame = mainWindow())
        frame->hide();
}

bool Application::closeAllDocuments() {
    return !template_ || template_->closeDocument();
}

void Application::requestClose() {
    if (closing_ || !closeCommand_)
        return;
    // The end of the desktop session can arrive while a prompt waits for its answer; closing
    // then would destroy the document under the code that showed the prompt. Close after it.
    if (Prompts::isShowing()) {
        if (!closeDeferred_) {
            closeDeferred_ = true;
            QTimer::singleShot(DeferredCloseRetryMs, qApp, [] {
                if (Application* app = Application::instance()) {
                    app->closeDeferred_ = false;
                    app->requestClose();
                }
            });
        }
        return;
    }
    closing_ = true;
    if (FrameWindow* frame = mainWindow())
        frame->routeCommand(closeCommand_);
    else
        onCommand(closeCommand_);
    closing_ = false;
}

} // namespace pf
