#pragma once

#include "platform/framework/View.hpp"

/// The note pane: the upper pane, holding the ink editor with the open note.
class CNotesPreview : public pf::View {
    Q_OBJECT
public:
    CNotesPreview();
};
