#include "platform/framework/ComboBox.hpp"

#include <QComboBox>

namespace pf {

int ComboBox::addString(const QString& text) {
    if (!box_)
        return -1;
    // Adding never changes the selection or the edit field (Qt would select a first item).
    const int current = box_->currentIndex();
    const QString shown = box_->currentText();
    box_->addItem(text);
    if (current < 0)
        keepUnselected(shown);
    return box_->count() - 1;
}

bool ComboBox::deleteString(int index) {
    if (!box_ || index < 0 || index >= box_->count())
        return false;
    // Removing the selected entry leaves nothing selected and the edit field as it was.
    const int current = box_->currentIndex();
    const QString shown = box_->currentText();
    box_->removeItem(index);
    if (current == index)
        keepUnselected(shown);
    return true;
}

void ComboBox::keepUnselected(const QString& shown) {
    box_->setCurrentIndex(-1);
    if (box_->isEditable())
        box_->setEditText(shown);
}

int ComboBox::findStringExact(const QString& text) const {
    if (!box_)
        return -1;
    for (int i = 0; i < box_->count(); ++i)
        if (box_->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ComboBox::setCurSel(int index) {
    if (box_)
        box_->setCurrentIndex(index >= 0 && index < box_->count() ? index : -1);
}

int ComboBox::curSel() const {
    return box_ ? box_->currentIndex() : -1;
}

int ComboBox::count() const {
    return box_ ? box_->count() : 0;
}

QString ComboBox::lbText(int index) const {
    return box_ ? box_->itemText(index) : QString();
}

QString ComboBox::windowText() const {
    return box_ ? box_->currentText() : QString();
}

} // namespace pf
