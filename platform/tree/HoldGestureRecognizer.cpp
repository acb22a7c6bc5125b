/*
 * Times a left press on the watched widget by filtering its events. A press starts the timer;
 * moving too far, releasing, hiding or a context-menu event stops it. When it runs out, fire()
 * emits held() and sets `swallowing_`, which makes the filter keep the following moves and the
 * release from the widget.
 */
#include "platform/tree/HoldGestureRecognizer.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace pf {

HoldGestureRecognizer::HoldGestureRecognizer(QWidget* target)
    : QObject(target), target_(target),
      tolerance_(QGuiApplication::styleHints()->startDragDistance()) {
    timer_.setSingleShot(true);
    timer_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&timer_, &QTimer::timeout, this, &HoldGestureRecognizer::fire);
    target_->installEventFilter(this);
}

void HoldGestureRecognizer::setInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
}

void HoldGestureRecognizer::fire() {
    // A modal prompt opened by the press itself must not get a context menu on top of it.
    const QWidget* modal = QApplication::activeModalWidget();
    if (QApplication::activePopupWidget() || (modal && !modal->isAncestorOf(target_)))
        return;
    // Set before the signal, because a slot may run its own event loop in which the release
    // already arrives.
    swallowing_ = true;
    emit held(pressScreenPos_);
}

bool HoldGestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A new press ends any swallowing left over from a press whose release never came here.
        swallowing_ = false;
        timer_.stop();
        if (mouse->button() == Qt::LeftButton) {
            pressPos_ = mouse->position().toPoint();
            pressScreenPos_ = mouse->globalPosition().toPoint();
            timer_.start();
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (swallowing_)
            return true;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: with a tolerance of 10, moving 6 across and 5 down
        // makes 11 and ends the wait.
        if (timer_.isActive() &&
            (mouse->position().toPoint() - pressPos_).manhattanLength() > tolerance_)
            timer_.stop();
        return false;
    }
    case QEvent::MouseButtonRelease:
        timer_.stop();
        if (swallowing_) {
            swallowing_ = false;
            return true;
        }
        return false;
    case QEvent::ContextMenu: {
        // A right click (or the menu key) is the desktop's way of asking for the same menu.
        auto* menu = static_cast<QContextMenuEvent*>(event);
        timer_.stop();
        emit held(menu->globalPos());
        return true;
    }
    // The release may not reach a hidden widget, so the press is forgotten now.
    case QEvent::Hide:
        timer_.stop();
        swallowing_ = false;
        return false;
    default:
        return false;
    }
}

} // namespace pf
