#pragma once

#include "platform/framework/Application.hpp"

class CMainFrame;
class CQuilleryDoc;

/// The application object: registers the document template, starts the main window and
/// handles About and Close.
class CQuilleryApp : public pf::Application {
public:
    CQuilleryApp();

    bool initInstance() override;
    /// A new device starts with the welcome note, open at the first start.
    void onNewDevice() override;

    CMainFrame* frame() const;
    CQuilleryDoc* doc() const;

    /// A termination signal: the open note's edits are put in the snapshot at once (a prompt
    /// may be waiting), then the program closes with nobody to answer.
    void onTerminationSignal() override;

    /// Tools > About: shows the About box.
    void OnAppAbout();
    /// Tools > Close: hides the window, then closes the document in order.
    void OnClose();
};
