#pragma once

#include <functional>

namespace pf {

/// A calendar date and time of day on the device's local clock.
struct LocalTime {
    int year = 0;   ///< in full, e.g. 2003
    int month = 0;  ///< 1 to 12
    int day = 0;    ///< 1 to 31
    int hour = 0;   ///< 0 to 23
    int minute = 0; ///< 0 to 59
    int second = 0; ///< 0 to 59

    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

/// The device's clock. Tests replace its source to get a fixed or stepping time.
class Clock {
public:
    using Source = std::function<LocalTime()>;

    /// The current local date and time.
    static LocalTime now();
    /// Makes `source` answer now(); an empty source restores the system clock.
    static void setSource(Source source);
};

} // namespace pf
