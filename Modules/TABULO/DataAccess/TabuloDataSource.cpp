#include "Modules/TABULO/DataAccess/TabuloDataSource.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/DataAccess/TabuloDataSourceV2.h"

#include <boost/format.hpp>

#include <exception>
#include <variant>

namespace Korvel::Tabulo {

TabuloDataSource::TabuloDataSource(std::weak_ptr<Korvel::Common::IDataBase> database)
    : _database(database), _data(std::move(database), TABLE_NAME_TABULO_DATA) {
    CheckTabuloDataTable();
}

void TabuloDataSource::CheckTabuloDataTable() {
    _inventoryChangedPeriod = getInventoryChangePeriod();
    if (!_inventoryChangedPeriod) {
        updateInventoryChangedPeriod(INVENTORY_CHANGED_PERIOD);
        _inventoryChangedPeriod = INVENTORY_CHANGED_PERIOD;
    }
    _lastInventoryChanged = getLastInventoryChanged();
    if (!_lastInventoryChanged) {
        updateLastInventoryChanged(TimePoint{});
        _lastInventoryChanged = TimePoint{};
    }
    _scheduledInventoryId = getLastScheduleInventoryID();
    if (!_scheduledInventoryId) {
        updateScheduleInventoryID(static_cast<std::uint32_t>(INVENTORY_DEFAULT_ID));
        _scheduledInventoryId = INVENTORY_DEFAULT_ID;
    }
}

std::optional<std::int64_t> TabuloDataSource::getInventoryChangePeriod() {
    return _data.GetOptionalInt64(COLUMN_NAME_INVENTORY_CHANGED_INVENTORY_PERIOD);
}

std::optional<std::int64_t> TabuloDataSource::getLastScheduleInventoryID() {
    return _data.GetOptionalInt64(COLUMN_NAME_SCHEDULED_INVENTORY_ID);
}

std::optional<TabuloDataSource::TimePoint> TabuloDataSource::getLastInventoryChanged() {
    return _data.GetOptionalDateTime(COLUMN_NAME_LAST_INVENTORY_CHANGED_INVENTORY);
}

bool TabuloDataSource::updateInventoryChangedPeriod(std::int64_t period) {
    return _data.SetInt64(COLUMN_NAME_INVENTORY_CHANGED_INVENTORY_PERIOD, period);
}

bool TabuloDataSource::updateScheduleInventoryID(std::uint32_t id) {
    return _data.SetInt64(COLUMN_NAME_SCHEDULED_INVENTORY_ID, id);
}

bool TabuloDataSource::updateLastInventoryChanged(TimePoint time) {
    return _data.SetDateTime(COLUMN_NAME_LAST_INVENTORY_CHANGED_INVENTORY, time);
}

std::int64_t TabuloDataSource::waitingTime() const {
    const TimePoint last = _lastInventoryChanged.value_or(TimePoint{});
    return std::chrono::duration_cast<std::chrono::seconds>(Korvel::Common::Platform::Clock().Now() - last).count();
}

bool TabuloDataSource::checkWaitingPeriod() const {
    const std::int64_t waiting = waitingTime();
    return waiting > 0 && waiting <= _inventoryChangedPeriod.value_or(0);
}

std::string TabuloDataSource::GetFilrexStatus() {
    const auto database = std::shared_ptr<Korvel::Common::IDataBase>(_database);
    const auto table = database->Get(TABLE_NAME_FILREX_STATUS, std::nullopt, std::nullopt, 0);
    if (!table || table->rows.empty() || table->rows.front().size() < 7) return "";
    const auto* text = std::get_if<std::string>(&table->rows.front()[6]);
    return text != nullptr ? *text : "";
}

bool TabuloDataSource::ReplaceRegistredSoftware(const std::vector<Korvel::Common::SoftwareRegisteredInfo>& records) {
    try {
        Korvel::Common::V2::DataBase unit;
        unit.ExecuteSentence(std::string("DELETE FROM ") + TabuloDataSourceV2::TABLE_NAME_REGISTRED_SW);
        for (const auto& record : records) TabuloDataSourceV2::InsertRegisteredSoftware(unit, record, false);
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error Replace Registered Software: %1%") % error.what());
        return false;
    }
}

}  // namespace Korvel::Tabulo
