#include "CORE/Actions/Service/IncrementalWaiter.h"

#include "Base/Common/Platform/Platform.h"

#include <algorithm>

namespace Korvel::CORE {

IncrementalWaiter::IncrementalWaiter(std::chrono::milliseconds step, std::chrono::milliseconds maximumWait)
    : _step(step), _maximumWait(maximumWait) {}

void IncrementalWaiter::Reset() {
    _currentWait = std::chrono::milliseconds(0);
    _nextAllowed = std::chrono::steady_clock::time_point::min();
}

void IncrementalWaiter::IncreaseWait() {
    _currentWait = std::min(_maximumWait, _currentWait + _step);
    _nextAllowed = Common::Platform::Clock().SteadyNow() + _currentWait;
}

bool IncrementalWaiter::ShouldWait() const { return Common::Platform::Clock().SteadyNow() < _nextAllowed; }

std::chrono::milliseconds IncrementalWaiter::RemainingWait() const {
    const auto now = Common::Platform::Clock().SteadyNow();
    if (now >= _nextAllowed) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(_nextAllowed - now);
}

}  // namespace Korvel::CORE
