#pragma once

#include "Base/Common/Platform/ClockedCondition.h"
#include "CORE/ActionSystem/IScheduler.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

namespace Korvel::CORE {

/// The thread ("SchClock") that sleeps until the scheduler's earliest next execution and then
/// refreshes it; an added schedule wakes it at once.
class SchedulerClock {
public:
    /// Registers itself as the scheduler's add callback; the scheduler must exist.
    explicit SchedulerClock(std::weak_ptr<IScheduler> scheduler);
    /// Disarms and removes the add callback; never throws.
    ~SchedulerClock();
    SchedulerClock(const SchedulerClock&) = delete;
    SchedulerClock& operator=(const SchedulerClock&) = delete;

    /// Starts the loop thread unless it runs; returns once the loop is about to wait.
    void ArmClock();
    /// Stops the loop thread and waits until it has ended (after its current cycle).
    void DisArm();
    /// The scheduler's add callback: wakes the waiting loop.
    void OnNewSchedule();
    /// True while the loop thread runs.
    bool IsArmed() const { return _armed; }

private:
    void RefreshScheduler();
    Common::ActionTimePoint GetNextExpirationFromScheduler();
    void RunnerRefresSchedulerThread(std::promise<void> started);
    /// Waits for a signal or until `until` on the platform clock; true when signalled.
    bool WaitForSignal(std::uint64_t seenSignals, Common::ActionTimePoint until);

    std::weak_ptr<IScheduler> _scheduler;
    std::atomic<bool> _armed{false};
    std::atomic<bool> _run{true};
    Common::Platform::ClockedCondition _signal;
    std::future<void> _loop;
    std::mutex _loopMutex;
    std::mutex _armMutex;
    /// Counts the signals sent; the loop waits only while it has seen every one (loop mutex).
    std::uint64_t _signals = 0;
};

}  // namespace Korvel::CORE
