#pragma once

#include "Base/Common/Platform/IClock.h"

namespace Korvel::Common::Platform::Host {

/// The system clocks.
class HostClock : public IClock {
public:
    std::chrono::system_clock::time_point Now() const override;
    std::chrono::steady_clock::time_point SteadyNow() const override;
    /// A std::condition_variable waiting on the system clocks.
    std::unique_ptr<IClockCondition> NewCondition() const override;
};

/// Real sleeping of the calling thread.
class HostSleeper : public ISleeper {
public:
    void SleepFor(std::chrono::milliseconds duration) override;
};

}  // namespace Korvel::Common::Platform::Host
