#include "Modules/TABULO/DataAccess/TabuloDataSourceV2.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/DataAccess/SentenceCells.h"

#include <boost/format.hpp>

#include <exception>
#include <optional>

namespace Korvel::Tabulo {

using Korvel::Common::V2::DataBase;

namespace {

constexpr const char* INVENTORY_CHANGED_PERIOD_ROW = "inventory_changed_period";
constexpr const char* LAST_INVENTORY_CHANGED_ROW = "last_inventory_changed";
constexpr const char* SCHEDULED_INVENTORY_ID_ROW = "scheduled_inventory_id";
constexpr const char* FILREX_LAST_INVENTORY_ROW = "filrex_last_inventory";
constexpr const char* DATETIME_LAST_INVENTORY_ROW = "datetime_last_inventory";
constexpr const char* INVENTORIES_ON_DAY_ROW = "Amount_Inventories_Executed_On_Day";
constexpr const char* ATTEMPTS_ON_TIME_SLOT_ROW = "Amount_Attempts_Executed_On_Time_Slot";

// How a missing row is inserted.
enum class Insert { IgnoreConflict, Plain };

// The row's value as a signed 64-bit decimal; 0 when there is no row; logs and gives 0 on any error.
std::int64_t ReadRow(const char* name, const char* errorFormat) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT value FROM TABULO_DATA WHERE name = {1}", {std::string(name)});
        if (rows.empty() || rows.front().empty()) return 0;
        return CellInteger(rows.front().front());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format(errorFormat) % error.what());
        return 0;
    }
}

// Inserts or updates the row in one unit of work; logs and gives false on any error.
bool WriteRow(const char* name, const std::string& value, Insert insert, const char* errorFormat) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT id FROM TABULO_DATA WHERE name = {1}", {std::string(name)});
        if (rows.empty()) {
            unit.ExecuteSentence(insert == Insert::IgnoreConflict
                                     ? "INSERT OR IGNORE INTO TABULO_DATA (name, value) VALUES ({1}, {2})"
                                     : "INSERT INTO TABULO_DATA (name, value) VALUES ({1}, {2})",
                                 {std::string(name), value});
        } else {
            unit.ExecuteSentence("UPDATE TABULO_DATA SET value = {1} WHERE name = {2}", {value, std::string(name)});
        }
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format(errorFormat) % error.what());
        return false;
    }
}

std::string UnixSeconds(TabuloDataSourceV2::TimePoint time) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

}  // namespace

std::uint32_t TabuloDataSourceV2::getInventoryChangePeriod() {
    return static_cast<std::uint32_t>(
        ReadRow(INVENTORY_CHANGED_PERIOD_ROW, "Unable to Get inventory_changed_period: %1%"));
}

bool TabuloDataSourceV2::updateInventoryChangedPeriod(std::uint32_t period) {
    return WriteRow(INVENTORY_CHANGED_PERIOD_ROW, std::to_string(period), Insert::IgnoreConflict,
                    "Unable to Insert inventory_changed_period: %1%");
}

std::uint32_t TabuloDataSourceV2::getLastInventoryChanged() {
    return static_cast<std::uint32_t>(ReadRow(LAST_INVENTORY_CHANGED_ROW, "Unable to Get last_inventory_changed: %1%"));
}

bool TabuloDataSourceV2::updateLastInventoryChanged(TimePoint time) {
    return WriteRow(LAST_INVENTORY_CHANGED_ROW, UnixSeconds(time), Insert::IgnoreConflict,
                    "Unable to Insert last_inventory_changed: %1%");
}

std::uint32_t TabuloDataSourceV2::getLastScheduleInventoryID() {
    return static_cast<std::uint32_t>(ReadRow(SCHEDULED_INVENTORY_ID_ROW, "Unable to Get scheduled_inventory_id: %1%"));
}

bool TabuloDataSourceV2::updateScheduleInventoryID(std::uint32_t id) {
    return WriteRow(SCHEDULED_INVENTORY_ID_ROW, std::to_string(id), Insert::IgnoreConflict,
                    "Unable to Insert scheduled_inventory_id: %1%");
}

std::uint32_t TabuloDataSourceV2::getFilrexCompletoLastInventory() {
    return static_cast<std::uint32_t>(ReadRow(FILREX_LAST_INVENTORY_ROW, "Unable to Get filrex_last_inventory: %1%"));
}

bool TabuloDataSourceV2::updateFilrexCompletoLastInventory(TimePoint time) {
    return WriteRow(FILREX_LAST_INVENTORY_ROW, UnixSeconds(time), Insert::IgnoreConflict,
                    "Unable to Insert filrex_last_inventory: %1%");
}

std::time_t TabuloDataSourceV2::getDateTimeLastInventory() {
    return static_cast<std::time_t>(
        ReadRow(DATETIME_LAST_INVENTORY_ROW, "Unable to get DateTimeLastInventory TABULO: %1%"));
}

bool TabuloDataSourceV2::updateDateTimeLastInventory(TimePoint time) {
    return WriteRow(DATETIME_LAST_INVENTORY_ROW, UnixSeconds(time), Insert::Plain,
                    "Unable to update DateTimeLastInventory TABULO: %1%");
}

std::uint32_t TabuloDataSourceV2::getAmountInventoriesExecutedOnDay() {
    return static_cast<std::uint32_t>(
        ReadRow(INVENTORIES_ON_DAY_ROW, "Unable to get AmountInventoriesExecutedOnDay TABULO: %1%"));
}

bool TabuloDataSourceV2::updateAmountInventoriesExecutedOnDay(std::uint32_t amount) {
    return WriteRow(INVENTORIES_ON_DAY_ROW, std::to_string(amount), Insert::Plain,
                    "Unable to update Amount_Inventories_Executed_On_Day: %1%");
}

std::uint32_t TabuloDataSourceV2::getAmountAttemptsExecutedOnTimeSlot() {
    return static_cast<std::uint32_t>(
        ReadRow(ATTEMPTS_ON_TIME_SLOT_ROW, "Unable to get Amount_Attempts_Executed_On_Time_Slot TABULO: %1%"));
}

bool TabuloDataSourceV2::updateAmountAttemptsExecutedOnTimeSlot(std::uint32_t amount) {
    return WriteRow(ATTEMPTS_ON_TIME_SLOT_ROW, std::to_string(amount), Insert::Plain,
                    "Unable to update Amount_Attempts_Executed_On_Time_Slot: %1%");
}

void TabuloDataSourceV2::checkTabuloDataTable() {
    if (getLastInventoryChanged() == 0) updateLastInventoryChanged(TimePoint{});
    if (getLastScheduleInventoryID() == 0) updateScheduleInventoryID(0);
    if (getInventoryChangePeriod() == 0) updateInventoryChangedPeriod(INVENTORY_CHANGED_PERIOD);
    if (getFilrexCompletoLastInventory() == 0) updateFilrexCompletoLastInventory(TimePoint{});
}

void TabuloDataSourceV2::InsertRegisteredSoftware(DataBase& unitOfWork,
                                                  const Korvel::Common::SoftwareRegisteredInfo& record,
                                                  bool ignoreConflict) {
    const std::string verb = ignoreConflict ? "INSERT OR IGNORE" : "INSERT";
    unitOfWork.ExecuteSentence(
        verb +
            " INTO TABULO_REGISTERED_SOFTWARE (is_patch, name, uninstall_str, install_date, version, publisher, size,"
            " product_id, source, location) VALUES ({1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10})",
        {static_cast<std::int32_t>(record.patch ? 1 : 0), record.name, record.uninstallString, UnixSeconds(record.date),
         record.version, record.manufacturer, record.size, record.productCode, record.sourcePath, record.installPath});
}

bool TabuloDataSourceV2::ReplaceRegistredSoftware(const std::vector<Korvel::Common::SoftwareRegisteredInfo>& records) {
    try {
        // The clearing shares the unit of work of the inserts, so a failed insert keeps the old rows.
        DataBase unit;
        unit.ExecuteSentence(std::string("DELETE FROM ") + TABLE_NAME_REGISTRED_SW);
        for (const auto& record : records) InsertRegisteredSoftware(unit, record, true);
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Create table error: %1%") % error.what());
        return false;
    }
}

}  // namespace Korvel::Tabulo
