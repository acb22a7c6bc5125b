#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

namespace pf {

/// Recognises a tap-and-hold on a widget: the left button (or a pen or finger, which Qt
/// delivers as the left button) pressed and kept still for a while. A right click or the
/// menu key asks for a context menu at once. After a hold fires, the rest of that press
/// (its moves and its release) is swallowed, so it neither drags, selects nor taps.
class HoldGestureRecognizer : public QObject {
    Q_OBJECT
public:
    /// Watches `target`'s events; the recogniser is a child of `target`.
    explicit HoldGestureRecognizer(QWidget* target);

    /// How long a press must last, in milliseconds (the platform's press-and-hold interval
    /// unless set).
    void setInterval(int milliseconds);
    int interval() const { return timer_.interval(); }
    /// How far, in pixels, a held press may wander and still count as held.
    void setTolerance(int pixels) { tolerance_ = pixels; }
    int tolerance() const { return tolerance_; }

    /// True while a press is being timed.
    bool isPending() const { return timer_.isActive(); }
    /// Stops timing the current press, if any.
    void cancel() { timer_.stop(); }

signals:
    /// A hold or a context-menu request at `screenPos`, in screen coordinates.
    void held(QPoint screenPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fire();

    QWidget* target_;
    QTimer timer_;
    QPoint pressPos_;
    QPoint pressScreenPos_;
    int tolerance_;
    bool swallowing_ = false;
};

} // namespace pf
