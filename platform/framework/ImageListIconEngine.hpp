#pragma once

#include "platform/framework/ImageList.hpp"

#include <QIconEngine>
#include <map>
#include <tuple>

namespace pf {

/// One cell of an image list as an icon, drawn from the strip's vector picture at exactly the
/// pixels asked: a button on a screen of 125 % or 150 % shows the cell drawn at that ratio,
/// not the 1x or 2x rendering resized. Each size is drawn once.
class ImageListIconEngine : public QIconEngine {
public:
    ImageListIconEngine(const ImageList& list, int index);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    ImageList list_;
    int index_;
    std::map<std::tuple<int, int, int>, QPixmap> drawn_; // width, height, mode
};

} // namespace pf
