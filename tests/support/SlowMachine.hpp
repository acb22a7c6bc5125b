#pragma once

namespace testing_support {

/// How long a test waits for a step that a slow, busy machine delays (a program's start, a
/// background write, a file watcher's batch): the limit of a wait for a condition, far past
/// what the step takes anywhere, since CI may run every test at once on 2 cores.
inline constexpr int SlowMachineMs = 30000;

} // namespace testing_support
