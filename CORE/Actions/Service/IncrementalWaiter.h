#pragma once

#include <chrono>

namespace Korvel::CORE {

/// A back-off clock on the platform's monotonic time: each failure lengthens the wait before the
/// next attempt by a fixed step, up to a maximum; a success clears it. Not locked: its owner calls
/// it under the owner's own lock.
class IncrementalWaiter {
public:
    IncrementalWaiter(std::chrono::milliseconds step, std::chrono::milliseconds maximumWait);

    /// No wait from now on.
    void Reset();
    /// The wait grows by one step (at most the maximum) and runs from now.
    void IncreaseWait();
    /// Whether the wait has not passed yet.
    bool ShouldWait() const;
    /// What is left of the wait, in whole milliseconds; 0 when there is no wait.
    std::chrono::milliseconds RemainingWait() const;
    /// The step.
    std::chrono::milliseconds InitialIncremental() const { return _step; }
    /// The wait the last failure set.
    std::chrono::milliseconds CurrentWait() const { return _currentWait; }

private:
    std::chrono::milliseconds _step;
    std::chrono::milliseconds _maximumWait;
    std::chrono::milliseconds _currentWait{0};
    std::chrono::steady_clock::time_point _nextAllowed = std::chrono::steady_clock::time_point::min();
};

}  // namespace Korvel::CORE
