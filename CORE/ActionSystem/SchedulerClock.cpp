#include "CORE/ActionSystem/SchedulerClock.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <ctime>
#include <exception>
#include <thread>

namespace Korvel::CORE {

using Common::ActionTimePoint;
using Common::Logger;

namespace {

// Local time as "YYYY-MM-DDThh:mm:ss".
std::string IsoLocal(ActionTimePoint time) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(time));
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

ActionTimePoint Now() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(Common::Platform::Clock().Now());
}

// Longest single wait: the wall clock is looked at again at least this often.
constexpr std::chrono::milliseconds MAX_WAIT_SLICE{5000};

}  // namespace

SchedulerClock::SchedulerClock(std::weak_ptr<IScheduler> scheduler) : _scheduler(std::move(scheduler)) {
    KLOG_INF("Creating SchedulerClock");
    std::shared_ptr<IScheduler>(_scheduler)->RegisterOnAddScheduleCallBack([this] { OnNewSchedule(); });
    KLOG_INF("Created SchedulerClock");
}

SchedulerClock::~SchedulerClock() {
    KLOG_DBG(">>");
    try {
        DisArm();
        if (auto scheduler = _scheduler.lock()) scheduler->UnRegisterOnAddScheduleCallBack();
    } catch (...) {
        KLOG_ERR("SchedulerClock destructor error");
    }
    KLOG_DBG("<<");
}

void SchedulerClock::ArmClock() {
    std::lock_guard arm(_armMutex);
    if (_armed) return;
    if (_loop.valid()) _loop.wait();  // a loop that ended on its own
    KLOG_INF("SchedulerClock Arming Clock");
    _run = true;
    std::promise<void> started;
    auto waiting = started.get_future();
    _loop = std::async(std::launch::async, &SchedulerClock::RunnerRefresSchedulerThread, this, std::move(started));
    waiting.wait();
    KLOG_INF("SchedulerClock Clock armed");
}

void SchedulerClock::DisArm() {
    std::lock_guard arm(_armMutex);
    {
        std::lock_guard lock(_loopMutex);
        _run = false;
        ++_signals;
        _signal.NotifyAll();
    }
    if (!_loop.valid()) return;
    const bool armed = _armed;
    if (armed) KLOG_SYS("SchedulerClock Disarming Clock");
    _loop.wait();
    _loop = std::future<void>();
    if (armed) KLOG_SYS("SchedulerClock Disarmed Clock");
}

void SchedulerClock::OnNewSchedule() {
    // Runs with the scheduler's list lock held: only a short lock of our own.
    if (_armed)
        KLOG_SYS("SchedulerClock OnNewSchedule sending signal");
    else
        KLOG_SYS("SchedulerClock OnNewSchedule ERROR");
    std::lock_guard lock(_loopMutex);
    ++_signals;
    _signal.NotifyAll();
}

void SchedulerClock::RefreshScheduler() {
    KLOG_SYS("SchedulerClock::RefreshScheduler");
    std::shared_ptr<IScheduler>(_scheduler)->Refresh(Now());
}

ActionTimePoint SchedulerClock::GetNextExpirationFromScheduler() {
    return std::shared_ptr<IScheduler>(_scheduler)->GetNextExpiration();
}

bool SchedulerClock::WaitForSignal(std::uint64_t seenSignals, ActionTimePoint until) {
    std::unique_lock lock(_loopMutex);
    for (;;) {
        if (!_run || _signals != seenSignals) return true;
        const ActionTimePoint now = Now();
        if (until <= now) return false;
        _signal.WaitUntil(lock, std::min<ActionTimePoint>(until, now + MAX_WAIT_SLICE));
    }
}

void SchedulerClock::RunnerRefresSchedulerThread(std::promise<void> started) {
    Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "SchClock");
    bool promised = false;
    auto announce = [&] {
        if (promised) return;
        _armed = true;
        started.set_value();
        promised = true;
    };
    while (_run) {
        try {
            std::uint64_t seen;
            {
                std::lock_guard lock(_loopMutex);
                seen = _signals;
            }
            if (_scheduler.expired()) {
                KLOG_ERR("SchedulerClock has no scheduler");
                break;
            }
            const ActionTimePoint next = GetNextExpirationFromScheduler();
            const ActionTimePoint now = Now();
            KLOG_SYS(boost::format("SchedulerClock RunnerRefresSchedulerThread next %s  now %s") % IsoLocal(next) %
                     IsoLocal(now));
            // Wait for the exact due time: the scheduler compares to the microsecond, so waiting
            // only for the whole second would spin until the fraction has passed.
            if (now < next) {
                announce();
                KLOG_VER(boost::format("SchedulerClock RunnerRefresSchedulerThread wait 'til %1%") % IsoLocal(next));
                if (WaitForSignal(seen, next))
                    KLOG_SYS("SchedulerClock RunnerRefresSchedulerThread m_ExitSignal.wait_until recieve signal");
                else
                    KLOG_SYS("SchedulerClock RunnerRefresSchedulerThread m_ExitSignal.wait_until timeout");
            } else {
                KLOG_SYS("SchedulerClock RunnerRefresSchedulerThread call RefreshScheduler");
                RefreshScheduler();
            }
        } catch (const std::exception& error) {
            // One failed refresh must not stop every later schedule.
            KLOG_ERR(boost::format("SchedulerClock refresh error: %1%") % error.what());
        }
        std::this_thread::yield();
    }
    _armed = false;
    if (!promised) started.set_value();
}

}  // namespace Korvel::CORE
