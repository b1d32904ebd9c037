#pragma once

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/Entities/SoftwareRegisteredInfo.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Tabulo {

/// The older accessor of "TABULO_DATA" (through IDataBase); constructing it fills the missing
/// default rows. One caller, one thread.
class TabuloDataSource {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr const char* TABLE_NAME_TABULO_DATA = "TABULO_DATA";
    static constexpr const char* COLUMN_NAME_LAST_INVENTORY_CHANGED_INVENTORY = "last_inventory_changed";
    static constexpr const char* COLUMN_NAME_INVENTORY_CHANGED_INVENTORY_PERIOD = "inventory_changed_period";
    static constexpr const char* COLUMN_NAME_SCHEDULED_INVENTORY_ID = "scheduled_inventory_id";
    static constexpr const char* TABLE_NAME_FILREX_STATUS = "FILREX_STATE";
    static constexpr const char* TABLE_NAME_FILREX_PATH = "FILREX_FILE_PATH";
    static constexpr const char* COLUMN_NAME_FILREX_status = "state_name";
    static constexpr const char* COLUMN_NAME_FILREX_path = "path";
    static constexpr std::int64_t INVENTORY_CHANGED_PERIOD = 3600;
    static constexpr std::int64_t INVENTORY_DEFAULT_ID = 0;

    /// Opens the accessor (creating the table when missing) and fills the missing default rows.
    explicit TabuloDataSource(std::weak_ptr<Korvel::Common::IDataBase> database);

    /// Reads the three rows into the cache, writing the default of each that is missing.
    void CheckTabuloDataTable();

    std::optional<std::int64_t> getInventoryChangePeriod();
    std::optional<std::int64_t> getLastScheduleInventoryID();
    std::optional<TimePoint> getLastInventoryChanged();
    bool updateInventoryChangedPeriod(std::int64_t period);
    bool updateScheduleInventoryID(std::uint32_t id);
    bool updateLastInventoryChanged(TimePoint time);

    /// Whole seconds from the cached last change to now.
    std::int64_t waitingTime() const;
    /// True when the waiting time is above 0 and not above the cached waiting period.
    bool checkWaitingPeriod() const;

    /// The seventh column of the first row of "FILREX_STATE"; empty when the table gives nothing.
    std::string GetFilrexStatus();
    /// Replaces every installed-software row by `records` in one unit of work; on a failure the old
    /// rows stay. False (logged) on failure.
    bool ReplaceRegistredSoftware(const std::vector<Korvel::Common::SoftwareRegisteredInfo>& records);

private:
    std::optional<std::int64_t> _inventoryChangedPeriod;
    std::optional<TimePoint> _lastInventoryChanged;
    std::optional<std::int64_t> _scheduledInventoryId;
    std::weak_ptr<Korvel::Common::IDataBase> _database;
    Korvel::Common::AgentData _data;
};

}  // namespace Korvel::Tabulo
