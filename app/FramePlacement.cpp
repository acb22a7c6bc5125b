/*
 * Moves the window's placement between the frame and its stored form, fitting it to the screens
 * present now. apply works before the window is shown; keepOnScreen corrects it afterwards, when
 * the outer frame can be measured.
 */
#include "app/FramePlacement.hpp"

#include <QGuiApplication>
#include <QScreen>

WindowPlacement FramePlacement::of(const CMainFrame& frame) {
    return {frame.normalGeometry(), frame.isMaximized(), frame.notePaneHeight()};
}

namespace {

// The available geometry of the screen at `point`, or of the primary screen when no screen is
// there any more.
QRect availableAt(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

} // namespace

void FramePlacement::apply(CMainFrame& frame) {
    const std::optional<WindowPlacement> stored = WindowPlacement::load();
    // With nothing stored, the point (0, 0) selects the screen for the first geometry.
    const QRect available = availableAt(stored ? stored->geometry.center() : QPoint());
    if (!stored) {
        frame.setGeometry(WindowPlacement::firstGeometry(available));
        return;
    }
    const QRect geometry = WindowPlacement::clamped(stored->geometry, available);
    frame.setGeometry(geometry);
    // The pane is limited by the clamped window height, which may be smaller than the stored one.
    frame.setNotePaneHeight(
        WindowPlacement::clampedPaneHeight(stored->notePaneHeight, geometry.height()));
    if (stored->maximized)
        frame.setWindowState(frame.windowState() | Qt::WindowMaximized);
}

void FramePlacement::keepOnScreen(CMainFrame& frame) {
    if (frame.isMaximized())
        return;
    const QRect outer = frame.frameGeometry();
    const QRect available = availableAt(outer.center());
    if (available.contains(outer))
        return;
    // setGeometry takes the inner area, but the outer frame must fit. An outer left of 100 and an
    // inner left of 104 give a margin of 4, removed again after clamping.
    const QRect inner = frame.geometry();
    const QMargins frameMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                outer.right() - inner.right(), outer.bottom() - inner.bottom());
    frame.setGeometry(WindowPlacement::clamped(outer, available).marginsRemoved(frameMargins));
}
