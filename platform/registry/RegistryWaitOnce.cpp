/*
 * Keeps the state of nested stretches in process-wide atomics: the constructor and destructor
 * count them, and the static functions read and set what they share.
 */
#include "platform/registry/RegistryWaitOnce.hpp"

#include <atomic>

namespace pf {

namespace {

std::atomic<int> stretches{0};
std::atomic<std::chrono::milliseconds::rep> stretchWait{RegistryWaitOnce::Usual.count()};
std::atomic<bool> unavailable{false};

} // namespace

RegistryWaitOnce::RegistryWaitOnce(std::chrono::milliseconds wait) {
    // fetch_add returns the count before adding, so 0 means the outermost stretch.
    if (stretches.fetch_add(1) == 0)
        stretchWait = wait.count();
}

RegistryWaitOnce::~RegistryWaitOnce() {
    if (stretches.fetch_sub(1) == 1) {
        unavailable = false;
        stretchWait = Usual.count();
    }
}

std::chrono::milliseconds RegistryWaitOnce::wait() {
    return std::chrono::milliseconds(stretchWait.load());
}

bool RegistryWaitOnce::ranOut() {
    return unavailable;
}

void RegistryWaitOnce::waitRanOut() {
    // Outside a stretch no destructor would clear the flag.
    if (stretches > 0)
        unavailable = true;
}

} // namespace pf
