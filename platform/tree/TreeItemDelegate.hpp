#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>
#include <map>
#include <utility>

namespace pf {

class ImageList;

/// Draws a tree item as its text with its state image beside it. The picture is taken from
/// the image list at the widget's device pixel ratio, so it stays crisp on any screen.
class TreeItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TreeItemDelegate(QObject* parent = nullptr);

    /// The state pictures (not owned); nullptr for none. Every item then keeps room for one.
    void setImageList(const ImageList* list);
    const ImageList* imageList() const { return list_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    /// Where the item's text lies within `option.rect`.
    QRect textRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QPixmap picture(int index, qreal devicePixelRatio) const;

    const ImageList* list_ = nullptr;
    // Rendering an SVG cell is slow; each (index, ratio) is drawn once.
    mutable std::map<std::pair<int, qreal>, QPixmap> cache_;
};

} // namespace pf
