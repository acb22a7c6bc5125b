/*
 * Copies one value per call between a dialog field and the control with the given number, in the
 * direction fixed when the exchange was created. A number with no control, or with a control of
 * another kind, leaves both sides unchanged.
 */
#include "platform/framework/DataExchange.hpp"

#include "platform/framework/Dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace pf {
namespace {

int findPrefix(const QComboBox& box, const QString& text) {
    // Every string starts with the empty text, so without this test the first entry would be
    // selected.
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < box.count(); ++i)
        if (box.itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

// A control's text as a field takes it: the empty text, never a null one, which the settings
// store would refuse as "no text" and so keep the old value.
QString fieldText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

void DataExchange::checkBox(int id, int& value) {
    auto* box = qobject_cast<QCheckBox*>(dialog_.control(id));
    if (!box)
        return;
    if (saving_)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void DataExchange::editText(int id, QString& value) {
    auto* edit = qobject_cast<QLineEdit*>(dialog_.control(id));
    if (!edit)
        return;
    if (saving_)
        value = fieldText(edit->text());
    else
        edit->setText(value);
}

void DataExchange::listText(int id, QString& value) {
    auto* box = qobject_cast<QComboBox*>(dialog_.control(id));
    if (!box)
        return;
    // With nothing selected, the field receives the empty text rather than keeping its old value.
    if (saving_)
        value = fieldText(box->currentIndex() >= 0 ? box->currentText() : QString());
    else
        box->setCurrentIndex(findPrefix(*box, value));
}

void DataExchange::listIndex(int id, int& value) {
    auto* box = qobject_cast<QComboBox*>(dialog_.control(id));
    if (!box)
        return;
    if (saving_)
        value = box->currentIndex();
    else
        box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}

void DataExchange::comboText(int id, QString& value) {
    auto* box = qobject_cast<QComboBox*>(dialog_.control(id));
    if (!box)
        return;
    if (saving_) {
        value = fieldText(box->currentText());
        return;
    }
    const int index = findPrefix(*box, value);
    // Selecting comes before setting the edit text, because selecting -1 clears the edit field.
    // With entries "10" and "12", the value "1" selects and shows "10", while "9" matches nothing
    // and is then written as typed text.
    box->setCurrentIndex(index);
    if (index < 0)
        box->setEditText(value);
}

} // namespace pf
