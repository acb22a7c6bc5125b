#pragma once

#include "app/CMainFrame.hpp"
#include "app/CQuilleryApp.hpp"
#include "app/CQuilleryDoc.hpp"

#include <memory>

namespace pf {
class TreeControl;
}

namespace testing_support {

/// Quillery started inside the test's own Qt application, on the current device folder,
/// as the program starts it (without the event loop).
class RunningApp {
public:
    RunningApp();
    ~RunningApp();

    /// Runs the start-up; false when it failed.
    bool start();
    /// Runs Tools > Close as the menu gives it, and lets the frame go.
    void close();

    CQuilleryApp& app() { return *app_; }
    CMainFrame* frame() const { return app_->frame(); }
    CQuilleryDoc* doc() const { return app_->doc(); }
    /// The tree control of the window's tree pane; the window must be up.
    pf::TreeControl& treeControl() const;

private:
    std::unique_ptr<CQuilleryApp> app_;
};

} // namespace testing_support
