#pragma once

#include <QStyledItemDelegate>

/// Draws one search result in three lines: the name, the folder and time, the context line;
/// matched words (between SearchHit's marks) in bold.
class SearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
