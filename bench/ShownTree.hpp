#pragma once

#include "app/CQuilleryDoc.hpp"
#include "tree/CQuilleryView.hpp"

#include <QCoreApplication>
#include <QSize>

namespace bench {

/// Shows `view` at `size` on `doc` as the window does at start: attached, its initial update
/// made and painted once.
inline void showTree(CQuilleryView& view, CQuilleryDoc& doc, QSize size) {
    view.attachTo(&doc);
    view.resize(size);
    view.show();
    view.onInitialUpdate();
    QCoreApplication::processEvents();
}

} // namespace bench
