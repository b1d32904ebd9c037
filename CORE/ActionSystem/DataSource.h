#pragma once

#include "Base/Common/DataAccess/IDataBase.h"
#include "CORE/ActionSystem/IDataSource.h"
#include "CORE/ActionSystem/ParameterDTO.h"

#include <memory>
#include <vector>

namespace Korvel::CORE {

/// Stored schedules: one row per schedule, one row per parameter.
inline constexpr const char* TABLE_NAME_SCHEDULES = "ACTION_SYSTEM_SCHEDULES";
inline constexpr const char* TABLE_NAME_SCHEDULES_PARAMS = "ACTION_SYSTEM_SCHEDULES_PARAMETERS";
inline constexpr const char* COLUMN_NAME_SCHEDULES_id = "id";

/// The schedule store over the agent database; creates its two tables when missing.
class DataSource : public IDataSource {
public:
    /// Creates the tables; throws std::bad_weak_ptr when the database is gone.
    explicit DataSource(std::weak_ptr<Common::IDataBase> database);
    ~DataSource() override = default;

    /// Every stored schedule, in table order; rows with cells of the wrong kind are skipped (ERR).
    std::vector<Common::Schedule> LoadSchedules() override;
    bool SaveSchedule(const Common::Schedule& schedule) override;
    bool DeleteScheduleByActionId(unsigned int id) override;
    bool DeleteSchedules() override;

    /// The definition of "ACTION_SYSTEM_SCHEDULES".
    static Common::IDataBase::TableDefinition SchedulesTable();
    /// The definition of "ACTION_SYSTEM_SCHEDULES_PARAMETERS".
    static Common::IDataBase::TableDefinition ParametersTable();

private:
    void CreateTableSchedules();
    void CreateTableSchedulesParameters();
    std::vector<ParameterDTO> LoadParameters(unsigned int scheduleId);
    std::shared_ptr<Common::IDataBase> Database() const { return std::shared_ptr<Common::IDataBase>(_database); }

    std::weak_ptr<Common::IDataBase> _database;
};

}  // namespace Korvel::CORE
