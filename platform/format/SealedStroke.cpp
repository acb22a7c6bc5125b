/*
 * Takes over a stroke and derives its point format from it.
 */
#include "platform/format/SealedStroke.hpp"

#include "platform/format/NoteCodec.hpp"

#include <utility>

namespace pf::ink {

// stroke_ must stay declared before format_, which is computed from it.
SealedStroke::SealedStroke(Stroke stroke)
    : stroke_(std::move(stroke)), format_(NoteCodec::pointFormat(stroke_)) {}

} // namespace pf::ink
