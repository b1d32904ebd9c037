#include "Base/Common/Communication/TimedMutexInfo.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common {

TimedMutexInfo::TimedMutexInfo(std::chrono::milliseconds interval)
    : nextAllowedStart(Platform::Clock().SteadyNow()), interval(interval) {}

std::shared_ptr<TimedMutexInfo> TimedMutexInfoStorage::GetHttpMutex() {
    static const std::shared_ptr<TimedMutexInfo> instance = std::make_shared<TimedMutexInfo>(HTTP_INTERVAL);
    return instance;
}

TimedUniqueGuard::TimedUniqueGuard(std::shared_ptr<TimedMutexInfo> info) : _info(std::move(info)), _lock(_info->mutex) {
    const auto now = Platform::Clock().SteadyNow();
    if (now < _info->nextAllowedStart)
        Platform::Sleeper().SleepFor(
            std::chrono::ceil<std::chrono::milliseconds>(_info->nextAllowedStart - now));
}

TimedUniqueGuard::~TimedUniqueGuard() {
    _info->nextAllowedStart = Platform::Clock().SteadyNow() + _info->interval;
    _lock.unlock();
}

}  // namespace Korvel::Common
