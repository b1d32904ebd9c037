#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Common::Platform {

/// The outcome of setting the clock: 0 when it was set, otherwise a failure value and the system's text.
struct ClockSetResult {
    int value = 0;
    std::string message;
};

/// Sets the machine's wall clock.
class IClockSetter {
public:
    virtual ~IClockSetter() = default;
    /// Sets the clock to the time since the Unix epoch.
    virtual ClockSetResult SetWallClock(std::int64_t seconds, std::int64_t microseconds) = 0;
};

}  // namespace Korvel::Common::Platform
