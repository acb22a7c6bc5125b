#pragma once

#include "app/CMainFrame.hpp"
#include "model/WindowPlacement.hpp"

/// The main window's placement applied to the window on its screen, and read back from it.
class FramePlacement {
public:
    /// The placement `frame` shows now.
    static WindowPlacement of(const CMainFrame& frame);
    /// Gives `frame` the stored placement, held within its screen, or the first one with the
    /// note pane's first height; the frame is not shown yet.
    static void apply(CMainFrame& frame);
    /// Once `frame` is shown and its window frame is known: moves and shrinks it so the
    /// frame too lies within its screen.
    static void keepOnScreen(CMainFrame& frame);
};
