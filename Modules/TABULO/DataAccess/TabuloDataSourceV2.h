#pragma once

#include "Base/Common/Entities/SoftwareRegisteredInfo.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace Korvel::Common::V2 {
class DataBase;
}

namespace Korvel::Tabulo {

/// The module's settings and counters in "TABULO_DATA", each operation one unit of work of its own.
/// Database errors never leave an operation: reads give 0, writes false, each logged.
class TabuloDataSourceV2 {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr const char* TABLE_NAME_REGISTRED_SW = "TABULO_REGISTERED_SOFTWARE";
    static constexpr std::uint32_t INVENTORY_CHANGED_PERIOD = 3600;

    static std::uint32_t getInventoryChangePeriod();
    static bool updateInventoryChangedPeriod(std::uint32_t period);
    static std::uint32_t getLastInventoryChanged();
    static bool updateLastInventoryChanged(TimePoint time);
    static std::uint32_t getLastScheduleInventoryID();
    static bool updateScheduleInventoryID(std::uint32_t id);
    static std::uint32_t getFilrexCompletoLastInventory();
    static bool updateFilrexCompletoLastInventory(TimePoint time);
    static std::time_t getDateTimeLastInventory();
    static bool updateDateTimeLastInventory(TimePoint time);
    static std::uint32_t getAmountInventoriesExecutedOnDay();
    static bool updateAmountInventoriesExecutedOnDay(std::uint32_t amount);
    static std::uint32_t getAmountAttemptsExecutedOnTimeSlot();
    static bool updateAmountAttemptsExecutedOnTimeSlot(std::uint32_t amount);
    /// Writes the defaults of the first four rows where they read as 0.
    static void checkTabuloDataTable();
    /// Replaces the installed-software rows by `records`, all in one unit of work: on a failure
    /// the old rows stay. False (logged) on failure.
    static bool ReplaceRegistredSoftware(const std::vector<Korvel::Common::SoftwareRegisteredInfo>& records);

    /// One row of "TABULO_REGISTERED_SOFTWARE" for the record, in column order (shared with the
    /// older accessor).
    static void InsertRegisteredSoftware(Korvel::Common::V2::DataBase& unitOfWork,
                                         const Korvel::Common::SoftwareRegisteredInfo& record, bool ignoreConflict);
};

}  // namespace Korvel::Tabulo
