#pragma once

#include <QString>

class QLineEdit;

namespace pf {

/// A dialog's one-line edit field. Does not own it.
class EditField {
public:
    EditField() = default;
    explicit EditField(QLineEdit* edit) : edit_(edit) {}

    /// Replaces the selection with `text`, or inserts it at the caret when nothing is
    /// selected; the change can be undone. The field need not have the focus.
    void replaceSel(const QString& text);

private:
    QLineEdit* edit_ = nullptr;
};

} // namespace pf
