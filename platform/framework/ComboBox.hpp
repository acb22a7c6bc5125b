#pragma once

#include <QString>

class QComboBox;

namespace pf {

/// A dialog's combo box or drop-down list, addressed by entry position. Does not own it.
class ComboBox {
public:
    ComboBox() = default;
    explicit ComboBox(QComboBox* box) : box_(box) {}

    /// Appends an entry; its position, or -1 without a control.
    int addString(const QString& text);
    /// Removes the entry at `index`; false when there is none.
    bool deleteString(int index);
    /// The first entry whose whole text equals `text` ignoring letter case, or -1.
    int findStringExact(const QString& text) const;
    /// Selects the entry at `index` (-1 selects nothing); an editable box shows its text.
    void setCurSel(int index);
    int curSel() const;
    int count() const;
    /// The text of the entry at `index`; empty when there is none.
    QString lbText(int index) const;
    /// The text the box shows: its edit field's for an editable box.
    QString windowText() const;

private:
    void keepUnselected(const QString& shown);

    QComboBox* box_ = nullptr;
};

} // namespace pf
