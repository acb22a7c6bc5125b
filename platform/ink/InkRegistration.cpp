#include "platform/ink/InkRegistration.hpp"

#include "platform/ink/InkAccessible.hpp"

#include <QCoreApplication>

namespace pf::ink {
namespace {
bool registered = false;
}

void InitRichInkDLL() {
    // Every tablet sample matters for the shape of a stroke: never merge them.
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    InkAccessible::install();
    registered = true;
}

bool isInkEditorRegistered() {
    return registered;
}

} // namespace pf::ink
