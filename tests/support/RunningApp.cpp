/*
 * Owns the application object for a test and stands in for the event loop where windows wait to be
 * deleted.
 */
#include "tests/support/RunningApp.hpp"

#include "res/ResourceIds.hpp"
#include "tree/CQuilleryView.hpp"

#include <QCoreApplication>
#include <QEvent>

namespace testing_support {

RunningApp::RunningApp() : app_(std::make_unique<CQuilleryApp>()) {}

RunningApp::~RunningApp() {
    // The application goes first, so that deletions it posts while being destroyed are delivered
    // below.
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool RunningApp::start() {
    return app_->start();
}

pf::TreeControl& RunningApp::treeControl() const {
    return frame()->tree()->treeControl();
}

void RunningApp::close() {
    // Without a frame there is nothing to close.
    if (CMainFrame* window = frame())
        window->routeCommand(res::ID_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testing_support
