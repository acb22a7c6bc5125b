#pragma once

namespace pf::ink {

/// One-time registration of the ink editor; editors can be created only after it.
void InitRichInkDLL();

/// True once InitRichInkDLL has run in this process.
bool isInkEditorRegistered();

} // namespace pf::ink
