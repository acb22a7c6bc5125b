/*
 * Keeps the mark in step with moves and deletions by DevicePath's rules.
 */
#include "model/MarkedNote.hpp"

void MarkedNote::follow(const DevicePath& from, const DevicePath& to) {
    if (isEmpty())
        return;
    // A move that does not concern the note yields nullopt and leaves the mark alone.
    if (const std::optional<DevicePath> moved = DevicePath(MarkedNotePath).movedUnder(from, to))
        MarkedNotePath = moved->toString();
}

bool MarkedNote::dropIfWithin(const DevicePath& gone) {
    if (isEmpty() || !DevicePath(MarkedNotePath).isWithin(gone))
        return false;
    clear();
    return true;
}
