#include "Base/Common/DataAccess/InventoryRebootTiming.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/Configuration/InventoryTiming.h"

std::chrono::system_clock::time_point CheckInventoryNextExecutionReboot(
    const std::string& key, const std::optional<Korvel::Common::ScheduleInfo>& schedule) {
    const std::time_t lastRun = Korvel::Common::V2::DataBase::GetDataTable(key);
    if (lastRun == 0) return std::chrono::system_clock::time_point{};
    return GetInventoryNextExecution(lastRun, schedule);
}
