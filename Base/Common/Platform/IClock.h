#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Korvel::Common::Platform {

/// A condition variable whose time-outs are read on the clock that made it (IClock::NewCondition).
/// As with std::condition_variable, change what the waiter looks at under the waiter's mutex before
/// notifying, and expect spurious wake-ups.
class IClockCondition {
public:
    virtual ~IClockCondition() = default;
    /// Wakes every thread that waits on this condition.
    virtual void NotifyAll() = 0;
    /// Releases `lock`, blocks until notified (or spuriously), and holds `lock` again on return.
    virtual void Wait(std::unique_lock<std::mutex>& lock) = 0;
    /// The same, ending also once the clock's wall time reaches `deadline`; timeout when it has.
    virtual std::cv_status WaitUntil(std::unique_lock<std::mutex>& lock,
                                     std::chrono::system_clock::time_point deadline) = 0;
    /// The same against the clock's monotonic time.
    virtual std::cv_status WaitUntil(std::unique_lock<std::mutex>& lock,
                                     std::chrono::steady_clock::time_point deadline) = 0;
};

/// Source of every "now" in the agent: wall-clock time and a monotonic time for intervals.
class IClock {
public:
    virtual ~IClock() = default;
    /// Current wall-clock time.
    virtual std::chrono::system_clock::time_point Now() const = 0;
    /// Current monotonic time, for measuring intervals.
    virtual std::chrono::steady_clock::time_point SteadyNow() const = 0;
    /// A new condition whose waits end when this clock reaches their deadline; owned by the caller,
    /// it may outlive the clock.
    virtual std::unique_ptr<IClockCondition> NewCondition() const = 0;
};

/// Every sleep of the agent goes through this, so tests can make waits instant.
class ISleeper {
public:
    virtual ~ISleeper() = default;
    /// Blocks the calling thread for the given duration.
    virtual void SleepFor(std::chrono::milliseconds duration) = 0;
};

}  // namespace Korvel::Common::Platform
