#pragma once

#include "platform/ink/InkTool.hpp"

namespace pf::ink {

/// Dragging down from a point opens that much space there; dragging up closes it.
class SpaceTool : public InkTool {
public:
    explicit SpaceTool(InkHost& host) : host_(host) {}

    void press(QPointF point, qreal pressure) override;
    void move(QPointF point, qreal pressure) override;
    void release() override;
    void cancel() override;
    /// Paints the band that will be opened or closed.
    void paint(QPainter& painter, const QRectF& clip) const override;

private:
    QRectF band() const;

    InkHost& host_;
    bool active_ = false;
    qreal start_ = 0;
    qreal current_ = 0;
};

} // namespace pf::ink
