#include "platform/framework/EditField.hpp"

#include <QLineEdit>

namespace pf {

void EditField::replaceSel(const QString& text) {
    if (edit_)
        edit_->insert(text); // QLineEdit records it on its undo stack
}

} // namespace pf
