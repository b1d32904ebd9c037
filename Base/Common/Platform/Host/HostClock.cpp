#include "Base/Common/Platform/Host/HostClock.h"

#include <thread>

namespace Korvel::Common::Platform::Host {

std::chrono::system_clock::time_point HostClock::Now() const { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point HostClock::SteadyNow() const { return std::chrono::steady_clock::now(); }

void HostSleeper::SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace Korvel::Common::Platform::Host
