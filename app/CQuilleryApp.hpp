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

    /// Runs the program for its command line: prints the help or the version, exports a
    /// note, or opens the device folder and runs the window. Returns the exit code.
    int run(int argc, char** argv);
    /// Acts on a command line given to the running window: its own at the start, or one that
    /// a later start of the program hands over. Opens the note file it names (relative to
    /// `workingFolder`); a file that is not a note gets a message.
    void OnCommandLine(const QStringList& arguments, const QString& workingFolder);
    /// Opens the note file at the host path `file` in the window: a note of the storage where
    /// it is, one from outside as a copy made in the root folder. The file is never changed.
    void OpenNoteFile(const QString& file, const QString& workingFolder);

    bool initInstance() override;
    /// A new device starts with the welcome note, open at the first start.
    void onNewDevice() override;
    /// A later start handed over its command line: the window comes to the front and the
    /// command line goes to OnCommandLine.
    void onArgumentsHandedOver(const QStringList& arguments, const QString& workingFolder) override;

    CMainFrame* frame() const;
    CQuilleryDoc* doc() const;

    /// A termination signal: the open note's edits are put in the snapshot at once (a prompt
    /// may be waiting), then the program closes with nobody to answer.
    void onTerminationSignal() override;

    /// Tools > About: shows the About box.
    void OnAppAbout();
    /// Tools > Close: hides the window, then closes the document in order.
    void OnClose();

private:
    /// The command line of this run, acted on once the window is up.
    QStringList startArguments_;
};
