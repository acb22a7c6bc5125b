#include "res/Pictures.hpp"

#include <QtGlobal>

// Q_INIT_RESOURCE declares an extern function, so it must expand outside any namespace.
// Calling it also keeps the pictures' object file when the core is linked as a static library.
static void initPicturesResource() {
    Q_INIT_RESOURCE(pictures);
}

namespace res {

void initPictures() {
    initPicturesResource();
}

} // namespace res
