#pragma once

#include "platform/framework/CommandBar.hpp"
#include "platform/framework/FrameWindow.hpp"
#include "platform/framework/StaticSplitter.hpp"

#include <QStringList>

class CNotesPreview;
class CQuilleryView;

/// The main window: the command bar on top, the note pane above the tree below it.
/// It routes commands and hands New Folder, New Note and Refresh to the tree.
class CMainFrame : public pf::FrameWindow {
    Q_OBJECT
public:
    static constexpr unsigned CommandBarStyle = 0x50002800;
    static constexpr int CommandBarId = 59392;
    static constexpr int NotePaneHeight = 140;

    CMainFrame();

    int onCreate() override;
    bool onCreateClient(pf::CreateContext& context) override;

    pf::CommandBar& commandBar() { return commandBar_; }
    const QStringList& toolTips() const { return toolTips_; }
    CNotesPreview* notePane() const;
    /// The note pane's height: the splitter's first row.
    int notePaneHeight() const;
    /// Gives the note pane `height` (before the window is shown, or at once after).
    void setNotePaneHeight(int height);
    CQuilleryView* tree() const;

private:
    pf::StaticSplitter splitter_;
    pf::CommandBar commandBar_;
    QStringList toolTips_;
};
