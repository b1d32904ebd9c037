#include "Base/Common/Util/ResourceManager.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common {

ResourceManager::ResourceManager()
    : _pause(static_cast<std::uint16_t>(_share * _period / 100)),
      _work(static_cast<std::uint16_t>(_period - _pause)),
      _started(Platform::Clock().SteadyNow()) {}

void ResourceManager::AdjustValues() {
    _share = Platform::HostFacts().HardwareThreads() == 1 ? 33 : 20;
    // The work time keeps its value from construction.
    _pause = static_cast<std::uint16_t>(_share * _period / 100);
}

void ResourceManager::LimitResource() {
    AdjustValues();
    const std::int64_t elapsed = GetCurrentUsageTime();
    if (elapsed - _lastPause > _work) {
        _lastPause = elapsed;
        Platform::Sleeper().SleepFor(std::chrono::milliseconds(_pause));
    }
}

std::int64_t ResourceManager::GetCurrentUsageTime() const {
    if (_stopped) return _stoppedAt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Platform::Clock().SteadyNow() - _started).count();
}

std::int64_t ResourceManager::EndResourceUsage() {
    _stoppedAt = GetCurrentUsageTime();
    _stopped = true;
    return _stoppedAt;
}

}  // namespace Korvel::Common
