#pragma once

#include "platform/framework/Application.hpp"

#include <QStringList>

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
    /// A later start handed over its command line: the window comes to the front and the
    /// command line goes to OnCommandLine.
    void onArgumentsHandedOver(const QStringList& arguments, const QString& workingFolder) override;
    /// Acts on a command line given to the running window by a later start of the program,
    /// relative to the folder `workingFolder` it was started in: the one place where handed
    /// over arguments are taken up. The program takes no note-file arguments yet, so nothing
    /// beyond raising the window is done with them.
    void OnCommandLine(const QStringList& arguments, const QString& workingFolder);

    CMainFrame* frame() const;
    CQuilleryDoc* doc() const;

    /// Tools > About: shows the About box.
    void OnAppAbout();
    /// Tools > Close: hides the window, then closes the document in order.
    void OnClose();
};
