#include "notepane/CNotesPreview.hpp"

CNotesPreview::CNotesPreview() {
    setObjectName(QStringLiteral("notePane"));
}
