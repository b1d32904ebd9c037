#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <cstdint>

namespace Korvel::Voltaro {

/// One hour of a day in the power inventory: minutes on, off and asleep under a plan.
class ConsumptionHistoryInfo {
public:
    /// Start of the hour, Unix seconds.
    std::int64_t date = 0;
    float on = 0;
    float off = 0;
    float sleep = 0;
    std::int64_t planId = 0;

    /// {"date" (milliseconds), "on", "off", "sleep" (two decimals), "planId"}.
    operator json::JSON() const;
};

}  // namespace Korvel::Voltaro
