#pragma once

#include "Base/Common/Entities/Configuration/ScheduleInfo.h"

#include <chrono>
#include <ctime>
#include <optional>

/// The next run of a periodic inventory after a restart: the period boundary at or before now
/// (counted from the schedule's start), one period later when the last run (Unix seconds) is at or
/// after it. Time 0 (no adjustment) without a schedule or for a period of 0 or less.
std::chrono::system_clock::time_point GetInventoryNextExecution(
    std::time_t lastRun, const std::optional<Korvel::Common::ScheduleInfo>& schedule);

/// The schedule to use on a first start: unchanged.
std::optional<Korvel::Common::ScheduleInfo> CheckInventoryNextExecutionInit(
    const std::optional<Korvel::Common::ScheduleInfo>& schedule);
