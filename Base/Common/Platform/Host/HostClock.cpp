#include "Base/Common/Platform/Host/HostClock.h"

#include <thread>

namespace Korvel::Common::Platform::Host {

namespace {

class HostCondition : public IClockCondition {
public:
    void NotifyAll() override { _condition.notify_all(); }
    void Wait(std::unique_lock<std::mutex>& lock) override { _condition.wait(lock); }
    std::cv_status WaitUntil(std::unique_lock<std::mutex>& lock,
                             std::chrono::system_clock::time_point deadline) override {
        return _condition.wait_until(lock, deadline);
    }
    std::cv_status WaitUntil(std::unique_lock<std::mutex>& lock,
                             std::chrono::steady_clock::time_point deadline) override {
        return _condition.wait_until(lock, deadline);
    }

private:
    std::condition_variable _condition;
};

}  // namespace

std::chrono::system_clock::time_point HostClock::Now() const { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point HostClock::SteadyNow() const { return std::chrono::steady_clock::now(); }

std::unique_ptr<IClockCondition> HostClock::NewCondition() const { return std::make_unique<HostCondition>(); }

void HostSleeper::SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace Korvel::Common::Platform::Host
