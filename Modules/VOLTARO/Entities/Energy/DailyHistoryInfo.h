#pragma once

#include "Base/Common/DataAccess/JSON.h"
#include "Modules/VOLTARO/Entities/Energy/ConsumptionHistoryInfo.h"

#include <cstdint>
#include <vector>

namespace Korvel::Voltaro {

/// One day of the power inventory and its hours.
class DailyHistoryInfo {
public:
    /// The day, Unix seconds.
    std::int64_t date = 0;
    std::vector<ConsumptionHistoryInfo> hours;

    /// {"date" (milliseconds), "timer" (the hours, null when there are none)}.
    operator json::JSON() const;
};

}  // namespace Korvel::Voltaro
