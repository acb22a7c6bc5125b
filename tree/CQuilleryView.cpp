#include "tree/CQuilleryView.hpp"

CQuilleryView::CQuilleryView() {
    setObjectName(QStringLiteral("tree"));
}

void CQuilleryView::Refresh() {}

void CQuilleryView::NewFolder() {}

void CQuilleryView::NewNote() {}
