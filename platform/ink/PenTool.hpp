#pragma once

#include "platform/ink/InkTool.hpp"

namespace pf::ink {

/// Writes or draws a stroke that follows the pen, or, as the eraser, removes the strokes
/// it touches. The live stroke repaints only the region its newest piece changes.
class PenTool : public InkTool {
public:
    static constexpr qreal WritingWidth = 2.0;
    static constexpr qreal DrawingWidth = 3.0;
    static constexpr qreal EraserRadius = 6.0;

    explicit PenTool(InkHost& host) : host_(host) {}
    /// Whether the next press erases instead of inking.
    void setErasing(bool erasing) { erasing_ = erasing; }

    void press(QPointF point, qreal pressure) override;
    void move(QPointF point, qreal pressure) override;
    void release() override;
    void cancel() override;
    void paint(QPainter& painter, const QRectF& clip) const override;

private:
    void eraseAt(QPointF point);

    InkHost& host_;
    Stroke live_;
    bool active_ = false;
    bool erasing_ = false;
};

} // namespace pf::ink
