#pragma once

namespace res {

/// Registers the compiled-in pictures (":/res/bitmaps/..."); safe to call more than once.
void initPictures();

} // namespace res
