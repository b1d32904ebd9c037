#pragma once

#include "Base/Common/Platform/IClock.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace Korvel::Common::Platform {

/// The agent's condition variable: its time-outs run on the platform clock, so a test's fake clock
/// ends them when it is moved past the deadline, and no wait takes real time in tests.
/// Bound to the clock in use when it is constructed.
class ClockedCondition {
public:
    ClockedCondition();
    ClockedCondition(const ClockedCondition&) = delete;
    ClockedCondition& operator=(const ClockedCondition&) = delete;

    /// Wakes every waiting thread; change what they look at under their mutex first.
    void NotifyAll() { _condition->NotifyAll(); }

    /// Blocks (releasing `lock` meanwhile) until `ready()` holds.
    template <typename Predicate>
    void Wait(std::unique_lock<std::mutex>& lock, Predicate ready) {
        while (!ready()) _condition->Wait(lock);
    }

    /// One wait until notified or until the platform's wall time reaches `deadline`.
    std::cv_status WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::system_clock::time_point deadline) {
        return _condition->WaitUntil(lock, deadline);
    }
    /// One wait until notified or until the platform's monotonic time reaches `deadline`.
    std::cv_status WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline) {
        return _condition->WaitUntil(lock, deadline);
    }

    /// Blocks until `ready()` holds or the platform's wall time reaches `deadline`; what `ready()` last said.
    template <typename Predicate>
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::system_clock::time_point deadline,
                   Predicate ready) {
        return WaitWithDeadline(lock, deadline, ready);
    }
    /// The same against the platform's monotonic time.
    template <typename Predicate>
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline,
                   Predicate ready) {
        return WaitWithDeadline(lock, deadline, ready);
    }
    /// Blocks until `ready()` holds or `timeout` has passed on the platform's monotonic time.
    template <typename Predicate>
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, Predicate ready) {
        return WaitWithDeadline(lock, _clock->SteadyNow() + timeout, ready);
    }

private:
    template <typename TimePoint, typename Predicate>
    bool WaitWithDeadline(std::unique_lock<std::mutex>& lock, TimePoint deadline, Predicate& ready) {
        while (!ready())
            if (_condition->WaitUntil(lock, deadline) == std::cv_status::timeout) return ready();
        return true;
    }

    std::shared_ptr<IClock> _clock;
    std::unique_ptr<IClockCondition> _condition;
};

}  // namespace Korvel::Common::Platform
