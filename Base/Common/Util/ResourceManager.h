#pragma once

#include <chrono>
#include <cstdint>

namespace Korvel::Common {

/// Lets a long loop give up processor time: after more than 670 ms of work since the last pause
/// the calling thread sleeps 200 ms (330 ms on a machine with one hardware thread).
/// Time is measured on the platform's steady clock and the sleep goes through its sleeper.
class ResourceManager {
public:
    ResourceManager();
    virtual ~ResourceManager() = default;

    /// Sleeps for the pause when more than the work time has passed since the last pause.
    void LimitResource();
    /// Recomputes the share (33 % on one hardware thread, else 20 %) and the pause.
    void AdjustValues();
    /// Milliseconds on the stopwatch.
    std::int64_t GetCurrentUsageTime() const;
    /// Stops the stopwatch and returns its milliseconds.
    std::int64_t EndResourceUsage();

private:
    std::uint16_t _share = 33;
    std::uint16_t _period = 1000;
    std::uint16_t _pause;
    std::uint16_t _work;
    std::chrono::steady_clock::time_point _started;
    bool _stopped = false;
    std::int64_t _stoppedAt = 0;
    std::int64_t _lastPause = 0;
};

}  // namespace Korvel::Common
