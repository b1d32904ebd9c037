#pragma once

#include "Modules/VOLTARO/DataAccess/IAdjStatusDateSeeker.h"

namespace Korvel::Voltaro {

/// Keeps the date of the last power-status adjustment in VOLTARO_DATA, as milliseconds since the
/// Unix epoch.
class AdjStatusDateDBSeeker final : public IAdjStatusDateSeeker {
public:
    /// The name the date is stored under.
    static constexpr const char* DB_DATE_ADJUST_STATUS_DATE = "LAST_ADJUST_STATUS_DATE";

    std::optional<std::chrono::system_clock::time_point> GetLastAdjStatusChangeDate() override;
    bool DeleteLastAdjStatusChangeDate() override;
    /// Throws when the store gave up.
    bool SetLastAdjStatusChangeDate(std::chrono::system_clock::time_point date) override;
};

}  // namespace Korvel::Voltaro
