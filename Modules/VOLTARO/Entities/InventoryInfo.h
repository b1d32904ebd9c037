#pragma once

#include "Base/Common/DataAccess/JSON.h"
#include "Modules/VOLTARO/Entities/DeviceInfo.h"
#include "Modules/VOLTARO/Entities/Energy/DailyHistoryInfo.h"
#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ForbiddenProgramsTrackInfo.h"
#include "Modules/VOLTARO/Entities/Restrictions/RestrictionsTrack.h"

#include <cstdint>
#include <vector>

namespace Korvel::Voltaro {

/// The power inventory document of one period.
class InventoryInfo {
public:
    std::int32_t id = 0;
    /// Milliseconds since the epoch.
    std::int64_t startDate = 0;
    /// Milliseconds since the epoch.
    std::int64_t endDate = 0;
    DeviceInfo device;
    RestrictionsTrack usb;
    std::vector<ForbiddenProgramsTrackInfo> software;
    std::vector<DailyHistoryInfo> energy;

    /// "id", "startDate", "endDate", "device"; "usb" unless its count is -1; "software" and
    /// "energy" unless empty.
    operator json::JSON() const;
};

}  // namespace Korvel::Voltaro
