/*
 * Draws the row through the base delegate, then lays the state picture over the gap left for it.
 * The gap comes from initStyleOption(), which the base painting, paint() and textRect() all go
 * through, so picture and text positions agree. Pictures are fetched from the list on first use
 * and then kept.
 */
#include "platform/tree/TreeItemDelegate.hpp"

#include "platform/framework/ImageList.hpp"
#include "platform/tree/TreeModel.hpp"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace pf {

TreeItemDelegate::TreeItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void TreeItemDelegate::setImageList(const ImageList* list) {
    // Cache keys don't name the list, so pictures of the previous list would otherwise still be
    // found.
    list_ = list;
    cache_.clear();
}

void TreeItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!list_)
        return;
    // The style lays out an empty decoration of the cell's size; paint() fills it.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = list_->cellSize();
    option->icon = QIcon();
}

QPixmap TreeItemDelegate::picture(int index, qreal devicePixelRatio) const {
    // Picture 3 at ratios 1.0 and 2.0 takes two entries. The caller must have checked that list_
    // is set.
    const auto key = std::make_pair(index, devicePixelRatio);
    auto found = cache_.find(key);
    if (found == cache_.end())
        found = cache_.emplace(key, list_->pixmap(index, devicePixelRatio)).first;
    return found->second;
}

void TreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // An item with picture 0 stops here, but its gap stays, keeping texts aligned.
    const int image = index.data(TreeModel::StateImageRole).toInt();
    if (!list_ || image <= 0)
        return;
    // The base class filled in its own copy of the option, so the layout is worked out again here.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect slot = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
    const qreal ratio =
        widget ? widget->devicePixelRatioF() : painter->device()->devicePixelRatioF();
    const QPixmap pixmap = picture(image, ratio);
    if (!pixmap.isNull())
        painter->drawPixmap(slot.topLeft(), pixmap);
}

QRect TreeItemDelegate::textRect(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
}

} // namespace pf
