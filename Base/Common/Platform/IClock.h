#pragma once

#include <chrono>

namespace Korvel::Common::Platform {

/// Source of every "now" in the agent: wall-clock time and a monotonic time for intervals.
class IClock {
public:
    virtual ~IClock() = default;
    /// Current wall-clock time.
    virtual std::chrono::system_clock::time_point Now() const = 0;
    /// Current monotonic time, for measuring intervals.
    virtual std::chrono::steady_clock::time_point SteadyNow() const = 0;
};

/// Every sleep of the agent goes through this, so tests can make waits instant.
class ISleeper {
public:
    virtual ~ISleeper() = default;
    /// Blocks the calling thread for the given duration.
    virtual void SleepFor(std::chrono::milliseconds duration) = 0;
};

}  // namespace Korvel::Common::Platform
