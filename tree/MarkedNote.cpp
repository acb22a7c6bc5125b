/*
 * Keeps the one MarkedNote in a function-local static, built on the first call.
 */
#include "tree/MarkedNote.hpp"

MarkedNote& MarkedNote::instance() {
    static MarkedNote marked;
    return marked;
}
