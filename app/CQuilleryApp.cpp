#include "app/CQuilleryApp.hpp"

#include "app/CMainFrame.hpp"
#include "app/CQuilleryDoc.hpp"
#include "dialogs/CAboutDlg.hpp"
#include "notepane/WelcomeNote.hpp"
#include "platform/framework/ImageList.hpp"
#include "platform/framework/SingleDocTemplate.hpp"
#include "res/Menus.hpp"
#include "res/Pictures.hpp"
#include "res/ResourceIds.hpp"
#include "res/Strings.hpp"

namespace {
constexpr int InitialWidth = 480;
constexpr int InitialHeight = 640;
} // namespace

CQuilleryApp::CQuilleryApp() {
    setCloseCommand(res::ID_CLOSE);
    bindCommand(res::ID_CLOSE, [this] { OnClose(); });
    bindCommand(res::ID_APP_ABOUT, [this] { OnAppAbout(); });
    // Ctrl+Q closes as Tools > Close does, so the open note is saved and remembered.
    bindCommand(res::ID_APP_EXIT, [this] { OnClose(); });
}

bool CQuilleryApp::initInstance() {
    setRegistryKey(QStringLiteral("Orvanel Quillery"));
    res::initPictures();
    pf::SingleDocTemplate::Resources resources{
        res::string(res::IDR_MAINFRAME),
        pf::ImageList(QStringLiteral(":/res/bitmaps/icon128.svg"), 64, QColor()).icon(0),
        res::accelerators()};
    addDocTemplate(std::make_unique<pf::SingleDocTemplate>(
        res::IDR_MAINFRAME, [] { return std::make_unique<CQuilleryDoc>(); },
        [] { return new CMainFrame; }, std::move(resources)));
    if (!processShellCommand())
        return false;
    CMainFrame* window = frame();
    window->resize(InitialWidth, InitialHeight);
    window->show();
    window->repaint();
    return true;
}

void CQuilleryApp::onNewDevice() {
    WelcomeNote::install();
}

CMainFrame* CQuilleryApp::frame() const {
    return static_cast<CMainFrame*>(mainWindow());
}

CQuilleryDoc* CQuilleryApp::doc() const {
    return static_cast<CQuilleryDoc*>(document());
}

void CQuilleryApp::OnAppAbout() {
    CAboutDlg about;
    about.doModal();
}

void CQuilleryApp::OnClose() {
    hideApplication();
    // Kept open: the note pane holds changes that would be lost.
    if (!closeAllDocuments())
        if (pf::FrameWindow* frame = mainWindow())
            frame->show();
}
