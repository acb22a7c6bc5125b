/*
 * Keeps each hit as a list item whose data hold the path and the texts to draw, and reports the
 * user's choice by path. New hits replace all items, but the current note is found again by its
 * path. A tap and Enter both end in the chosen signal, while Escape is passed on for the owner to
 * act on.
 */
#include "find/SearchResultsList.hpp"

#include "find/SearchResultDelegate.hpp"
#include "model/DevicePath.hpp"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>

namespace {

// The name without its marks: what the item is called for accessibility.
QString unmarked(QString text) {
    text.remove(QChar(SearchHit::MarkBegin));
    text.remove(QChar(SearchHit::MarkEnd));
    return text;
}

QString placeOf(const SearchHit& hit) {
    // From nanoseconds to milliseconds: 1,500,000,000 becomes 1500.
    const QDateTime changed = QDateTime::fromMSecsSinceEpoch(hit.modifiedNs / 1'000'000);
    return QStringLiteral("%1 · %2").arg(DevicePath(hit.path).parent().toString(),
                                         QLocale().toString(changed, QLocale::ShortFormat));
}

} // namespace

SearchResultsList::SearchResultsList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("searchResults"));
    // The view does not take ownership of a delegate; the parent given here deletes it.
    setItemDelegate(new SearchResultDelegate(this));
    // Holds because the delegate's height depends on the font and not on the hit.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit chosen(item->data(PathRole).toString()); });
    hide();
}

void SearchResultsList::showHits(const SearchHits& hits) {
    // The path is copied out now, since clear deletes the items.
    const std::optional<QString> kept =
        currentItem() ? std::optional(currentItem()->data(PathRole).toString()) : std::nullopt;
    clear();
    int current = 0;
    for (const SearchHit& hit : hits) {
        auto* item = new QListWidgetItem(unmarked(hit.name), this);
        item->setData(PathRole, hit.path);
        item->setData(NameRole, hit.name);
        item->setData(PlaceRole, placeOf(hit));
        item->setData(ContextRole, hit.context);
        // The constructor has already appended the item, so its row is the last one. If no hit
        // matches, row 0 becomes current.
        if (kept && hit.path == *kept)
            current = count() - 1;
    }
    if (count() > 0)
        setCurrentRow(current);
}

void SearchResultsList::step(int step) {
    if (count() == 0)
        return;
    // With 3 rows, a step of 1 from row 2 stays at 2. With no current row, currentRow is -1 and a
    // step down gives row 0.
    setCurrentRow(std::clamp(currentRow() + step, 0, count() - 1));
}

std::optional<QString> SearchResultsList::chosenPath() const {
    // item(0) is null in an empty list, which then gives nullopt.
    const QListWidgetItem* chosen = currentItem() ? currentItem() : item(0);
    if (!chosen)
        return std::nullopt;
    return chosen->data(PathRole).toString();
}

void SearchResultsList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const std::optional<QString> path = chosenPath())
            emit chosen(*path);
        return;
    case Qt::Key_Escape:
        emit escaped();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}
