#include "Base/Common/Entities/Configuration/InventoryTiming.h"

#include "Base/Common/Platform/Platform.h"

std::chrono::system_clock::time_point GetInventoryNextExecution(
    std::time_t lastRun, const std::optional<Korvel::Common::ScheduleInfo>& schedule) {
    // A missing period reads as 0; dividing by it would crash.
    if (!schedule || schedule->period.count() <= 0) return std::chrono::system_clock::time_point{};
    const std::chrono::system_clock::time_point start = schedule->startTime;
    const auto period = schedule->period;
    const auto now = Korvel::Common::Platform::Clock().Now();
    const auto periods = (now - start) / period;  // truncates toward zero
    auto next = start + periods * period;
    if (std::chrono::system_clock::from_time_t(lastRun) >= next) next += period;
    return next;
}

std::optional<Korvel::Common::ScheduleInfo> CheckInventoryNextExecutionInit(
    const std::optional<Korvel::Common::ScheduleInfo>& schedule) {
    return schedule;
}
