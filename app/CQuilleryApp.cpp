/*
 * Carries the program from its arguments to a running window and back out through an orderly
 * close. run settles help, version, errors and export without a window; a normal start opens the
 * device folder first, then keeps the arguments in startArguments_ for initInstance to use once
 * the window is up. Those arguments and the ones a later start hands over both go through
 * OnCommandLine, which opens a named note in the tree. Closing stores the window placement, hides
 * the window and then asks the document, which may refuse.
 */
#include "app/CQuilleryApp.hpp"

#include "app/CMainFrame.hpp"
#include "app/CQuilleryDoc.hpp"
#include "app/CommandLine.hpp"
#include "app/FramePlacement.hpp"
#include "app/NoteArgument.hpp"
#include "app/RecoveryOffer.hpp"
#include "dialogs/CAboutDlg.hpp"
#include "export/HostNote.hpp"
#include "export/NoteExporter.hpp"
#include "notepane/CNotesPreview.hpp"
#include "notepane/WelcomeNote.hpp"
#include "platform/device/Device.hpp"
#include "platform/framework/ImageList.hpp"
#include "platform/framework/SingleDocTemplate.hpp"
#include "platform/prompts/Prompts.hpp"
#include "res/Menus.hpp"
#include "res/Pictures.hpp"
#include "res/ResourceIds.hpp"
#include "res/Strings.hpp"
#include "tree/CQuilleryView.hpp"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {
// Exit codes of the command line, as the help text lists them.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitBadArguments = 2;

QString reasonFor(const std::error_code& why) {
    // The comparison is with std::errc conditions, so matching system error codes are recognised
    // whatever their raw number. Errors outside both groups fall through to the system's own text.
    if (why == std::errc::not_a_directory || why == std::errc::file_exists)
        return QStringLiteral("it is not a folder");
    if (why == std::errc::permission_denied || why == std::errc::operation_not_permitted ||
        why == std::errc::read_only_file_system)
        return QStringLiteral("no permission");
    return QStringLiteral("it cannot be created (%1)").arg(QString::fromStdString(why.message()));
}

// What a start on a storage whose link leads nowhere says instead of opening the window.
QString danglingLinkMessage(const pf::Device::DanglingLink& dangling) {
    // Both paths go into a single two-argument arg() call, which substitutes in one pass. With
    // chained calls, a folder name containing "%2" would itself be taken for a placeholder.
    return QStringLiteral("Quillery cannot start: \"%1\" is a link to the folder \"%2\", "
                          "which is missing (not mounted, or not synced yet?).\n"
                          "Your notes are not lost: Quillery left the link as it is and "
                          "changed nothing. Make the folder available again, or point the "
                          "link at it, and start Quillery again.")
        .arg(QString::fromStdString(dangling.link.string()),
             QString::fromStdString(dangling.target.string()));
}

// --export NOTE OUT: drawn off screen, so it runs without a display.
int exportNote(int argc, char** argv, const CommandLine& line) {
    // This has to precede the QApplication, whose constructor chooses the platform plugin; set
    // later, it would have no effect and a display would still be needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTextStream err(stderr);
    QString why;
    const std::optional<pf::ink::NoteContent> note = HostNote::read(line.exportNote(), &why);
    if (!note) {
        err << why << "\n";
        return ExitFailed;
    }
    // The note is read before the output name is checked, so an unreadable note together with a
    // wrong extension ends with code 1, not 2.
    if (!NoteExporter::formatOf(line.exportOutput())) {
        err << line.exportOutput() << ": the file to write must end in .pdf, .png, .svg or .txt.\n";
        return ExitBadArguments;
    }
    if (!NoteExporter::write(*note, line.exportOutput(), {line.zoom(), line.pageStyle()}, &why)) {
        err << why << "\n";
        return ExitFailed;
    }
    return ExitDone;
}

} // namespace

CQuilleryApp::CQuilleryApp() {
    setCloseCommand(res::ID_CLOSE);
    bindCommand(res::ID_CLOSE, [this] { OnClose(); });
    bindCommand(res::ID_APP_ABOUT, [this] { OnAppAbout(); });
    // Ctrl+Q closes as Tools > Close does, so the open note is saved and remembered.
    bindCommand(res::ID_APP_EXIT, [this] { OnClose(); });
}

int CQuilleryApp::run(int argc, char** argv) {
    // The arguments are decoded from argv by hand because no application object exists yet. That
    // lets help, version and argument errors finish without creating one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line(arguments);
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (line.action()) {
    case CommandLine::Action::Help:
        out << line.helpText();
        return ExitDone;
    case CommandLine::Action::Version:
        out << CommandLine::versionText();
        return ExitDone;
    case CommandLine::Action::Error:
        err << line.error() << "\nTry --help for the options.\n";
        return ExitBadArguments;
    case CommandLine::Action::Export:
        return exportNote(argc, argv, line);
    case CommandLine::Action::Start:
        break;
    }
    const std::filesystem::path folder =
        line.deviceFolder() ? std::filesystem::path(line.deviceFolder()->toStdString())
                            : pf::Device::defaultFolder();
    std::error_code why;
    if (!pf::Device::open(folder, &why)) {
        err << "Cannot use the device folder " << QString::fromStdString(folder.string()) << ": "
            << reasonFor(why) << ".\n";
        return ExitFailed;
    }
    // Kept until initInstance has a window, since a note can only be shown once the tree exists.
    startArguments_ = arguments;
    return runWindow(argc, argv);
}

void CQuilleryApp::OnCommandLine(const QStringList& arguments, const QString& workingFolder) {
    // Only a plain start that names a note has an effect here. A handed-over --help or --export is
    // ignored, as is the folder of a handed-over --device.
    const CommandLine line(arguments);
    if (line.action() == CommandLine::Action::Start && !line.noteFile().isEmpty())
        OpenNoteFile(line.noteFile(), workingFolder);
}

void CQuilleryApp::OpenNoteFile(const QString& file, const QString& workingFolder) {
    CQuilleryDoc* document = doc();
    CMainFrame* window = frame();
    CQuilleryView* tree = window ? window->tree() : nullptr;
    // Without a document or a tree there is nowhere to show the note, so the request is dropped
    // without a message.
    if (!document || !tree)
        return;
    QString why;
    const std::optional<NoteArgument::Placed> placed =
        NoteArgument::place(file, workingFolder, document->rootFolder, &why);
    if (!placed) {
        pf::Prompts::messageBox(why, pf::MessageButtons::Ok, pf::MessageIcon::Warning, window);
        return;
    }
    tree->ShowNote(placed->devicePath);
}

bool CQuilleryApp::initInstance() {
    // The notes are behind a link whose folder is gone: the tree would show none, and the
    // settings (the open note among them) would be written as if there were none.
    if (const auto dangling = pf::Device::danglingStorageLink(pf::Device::folder())) {
        const QString message = danglingLinkMessage(*dangling);
        QTextStream(stderr) << message << "\n";
        pf::Prompts::messageBox(message, pf::MessageButtons::Ok, pf::MessageIcon::Error);
        return false;
    }
    setRegistryKey(QStringLiteral("Orvanel Quillery"));
    res::initPictures();
    pf::SingleDocTemplate::Resources resources{
        res::string(res::IDR_MAINFRAME),
        pf::ImageList(QStringLiteral(":/res/bitmaps/icon128.svg"), 64, QColor()).icon(0),
        res::accelerators()};
    addDocTemplate(std::make_unique<pf::SingleDocTemplate>(
        res::IDR_MAINFRAME, [] { return std::make_unique<CQuilleryDoc>(); },
        [] { return new CMainFrame; }, std::move(resources)));
    // The code below dereferences frame() without a check, so it relies on a successful
    // processShellCommand having created the main window.
    if (!processShellCommand())
        return false;
    CMainFrame* window = frame();
    // The stored placement is applied before show(), so the window first appears where it belongs.
    // keepOnScreen comes after it because it measures the window's outer frame, which the window
    // system adds when the window is shown.
    FramePlacement::apply(*window);
    window->show();
    FramePlacement::keepOnScreen(*window);
    window->repaint();
    RecoveryOffer(*window).run();
    // The recovery offer has run by now, so its question precedes the opening of a named note. The
    // exchange empties startArguments_, so they are acted on once.
    OnCommandLine(std::exchange(startArguments_, {}), QDir::currentPath());
    return true;
}

void CQuilleryApp::onNewDevice() {
    WelcomeNote::install();
}

void CQuilleryApp::onArgumentsHandedOver(const QStringList& arguments,
                                         const QString& workingFolder) {
    if (CMainFrame* window = frame()) {
        window->show();
        // Clears only the minimized bit and keeps the others: a window that was maximized before
        // it was minimized comes back maximized.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        window->activateWindow();
    }
    OnCommandLine(arguments, workingFolder);
}

CMainFrame* CQuilleryApp::frame() const {
    return static_cast<CMainFrame*>(mainWindow());
}

CQuilleryDoc* CQuilleryApp::doc() const {
    return static_cast<CQuilleryDoc*>(document());
}

void CQuilleryApp::onTerminationSignal() {
    // Unattended is set before the close is requested, so the close already finds it and asks
    // nothing. The snapshot is also written first, because a waiting prompt can delay the close.
    if (CQuilleryDoc* d = doc())
        d->Unattended = true;
    if (CMainFrame* window = frame(); window && window->notePane())
        window->notePane()->snapshots().writeNow();
    requestClose();
}

void CQuilleryApp::OnAppAbout() {
    CAboutDlg about;
    about.doModal();
}

void CQuilleryApp::OnClose() {
    // A start on the default settings said they would not be kept: the stored placement stays.
    if (const CMainFrame* window = frame();
        window && window->isVisible() && (!doc() || doc()->SettingsKept))
        FramePlacement::of(*window).store();
    // Hiding comes after the placement is stored, because the check above requires a visible
    // window. A second close while the window is hidden therefore stores no placement.
    hideApplication();
    // Kept open: the note pane holds changes that would be lost.
    if (!closeAllDocuments())
        if (pf::FrameWindow* frame = mainWindow())
            frame->show();
}
