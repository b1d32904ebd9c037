#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace Korvel::Common {

/// A mutex whose holders start at least `interval` after the previous holder let go.
class TimedMutexInfo {
public:
    /// The next allowed start is now: the first holder never waits.
    explicit TimedMutexInfo(std::chrono::milliseconds interval);

    std::chrono::steady_clock::time_point nextAllowedStart;
    std::chrono::milliseconds interval;
    std::mutex mutex;
};

/// Holds the process's HTTP pacing lock.
class TimedMutexInfoStorage {
public:
    /// Minimum gap between two guarded HTTP exchanges of the process.
    static constexpr std::chrono::milliseconds HTTP_INTERVAL{15000};
    /// Builds with test hooks, while testing, take the gap in milliseconds from this setting when it
    /// holds a number from 0 to HTTP_INTERVAL (so a whole run against the stand-in stays short).
    static constexpr const char* HTTP_INTERVAL_SETTING = "KORVEL_HTTP_PACING_MS";
    /// The gap the process-wide lock is created with: HTTP_INTERVAL, or the test setting above.
    static std::chrono::milliseconds HttpInterval();
    /// The one pacing lock of the process, created on first use.
    static std::shared_ptr<TimedMutexInfo> GetHttpMutex();
};

/// Takes a pacing lock for a scope: locks, then waits (still holding it) for the next allowed start;
/// on release the next start is set to now + interval, also when the scope ends by an exception.
class TimedUniqueGuard {
public:
    explicit TimedUniqueGuard(std::shared_ptr<TimedMutexInfo> info);
    ~TimedUniqueGuard();
    TimedUniqueGuard(const TimedUniqueGuard&) = delete;
    TimedUniqueGuard& operator=(const TimedUniqueGuard&) = delete;

private:
    std::shared_ptr<TimedMutexInfo> _info;
    std::unique_lock<std::mutex> _lock;
};

}  // namespace Korvel::Common
