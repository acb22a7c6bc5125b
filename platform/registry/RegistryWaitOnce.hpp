#pragma once

#include <chrono>

namespace pf {

/// How long the registry waits for another program's lock on the store, and a stretch of the
/// program (its start) in which that wait is waited once.
///
/// Outside such a stretch every operation that finds the store locked waits up to `Usual`
/// for it. While a RegistryWaitOnce lives, each wait lasts up to the wait it was given, and
/// the first one that runs out makes the store unavailable until the stretch ends: every
/// later operation is refused at once (RegistryIoFailed) without touching the store, even if
/// the other program has let go meanwhile, so a start that went on without its settings
/// neither waits again nor keeps half of them. Stretches nest: the outermost gives the wait,
/// and the store is available again when it ends. Made and ended on one thread; the
/// registry's threads may ask it at any time.
class RegistryWaitOnce {
public:
    /// The wait outside a stretch.
    static constexpr std::chrono::milliseconds Usual{5000};

    explicit RegistryWaitOnce(std::chrono::milliseconds wait = Usual);
    ~RegistryWaitOnce();
    RegistryWaitOnce(const RegistryWaitOnce&) = delete;
    RegistryWaitOnce& operator=(const RegistryWaitOnce&) = delete;

    /// How long one wait for the lock may last now.
    static std::chrono::milliseconds wait();
    /// True when a wait ran out in the stretch that is going on: the store is unavailable.
    static bool ranOut();
    /// A wait for the lock ran out: within a stretch the store is unavailable from now on.
    static void waitRanOut();
};

} // namespace pf
