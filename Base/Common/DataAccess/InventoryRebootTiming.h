#pragma once

#include "Base/Common/Entities/Configuration/ScheduleInfo.h"

#include <chrono>
#include <optional>
#include <string>

/// The next run for the schedule after a restart, from the last run time stored under `key` in
/// the DATA table (see GetInventoryNextExecution); time 0 (no adjustment) when none is stored,
/// without looking at the schedule, or when there is no usable schedule.
std::chrono::system_clock::time_point CheckInventoryNextExecutionReboot(
    const std::string& key, const std::optional<Korvel::Common::ScheduleInfo>& schedule);
