#include "Base/Common/Communication/TimedMutexInfo.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/Platform.h"

#include <charconv>

namespace Korvel::Common {

TimedMutexInfo::TimedMutexInfo(std::chrono::milliseconds interval)
    : nextAllowedStart(Platform::Clock().SteadyNow()), interval(interval) {}

std::chrono::milliseconds TimedMutexInfoStorage::HttpInterval() {
    if (!Platform::Testing()) return HTTP_INTERVAL;
    const auto text = Platform::EnvironmentVariable(HTTP_INTERVAL_SETTING);
    if (!text || text->empty()) return HTTP_INTERVAL;
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 0 || value > HTTP_INTERVAL.count())
        return HTTP_INTERVAL;
    return std::chrono::milliseconds(value);
}

std::shared_ptr<TimedMutexInfo> TimedMutexInfoStorage::GetHttpMutex() {
    static const std::shared_ptr<TimedMutexInfo> instance = std::make_shared<TimedMutexInfo>(HttpInterval());
    return instance;
}

TimedUniqueGuard::TimedUniqueGuard(std::shared_ptr<TimedMutexInfo> info) : _info(std::move(info)), _lock(_info->mutex) {
    const auto now = Platform::Clock().SteadyNow();
    if (now < _info->nextAllowedStart)
        Platform::Sleeper().SleepFor(std::chrono::ceil<std::chrono::milliseconds>(_info->nextAllowedStart - now));
}

TimedUniqueGuard::~TimedUniqueGuard() {
    _info->nextAllowedStart = Platform::Clock().SteadyNow() + _info->interval;
    _lock.unlock();
}

}  // namespace Korvel::Common
