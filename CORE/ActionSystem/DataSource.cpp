#include "CORE/ActionSystem/DataSource.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ScheduleDTO.h"

#include <boost/format.hpp>

#include <optional>

namespace Korvel::CORE {

using Common::IDataBase;
using Common::Schedule;
using DbType = IDataBase::DbType;

namespace {

constexpr const char* ACTION_CODE = "action_code";
constexpr const char* CREATION_TIME = "creation_time";
constexpr const char* NEXT_EXECUTION = "next_execution";
constexpr const char* EXPIRATION = "expiration_seconds";
constexpr const char* PERIOD = "period_seconds";
constexpr const char* PARAM_ID = "id";
constexpr const char* PARAM_NAME = "name";
constexpr const char* PARAM_TYPE = "type";
constexpr const char* PARAM_VALUE = "string_value";
constexpr const char* PARAM_SCHEDULE = "schedule_fk";

IDataBase::DbValue Integer(std::int64_t value) { return static_cast<std::uint64_t>(value); }

std::optional<std::uint64_t> IntegerCell(const std::vector<IDataBase::DbValue>& row, std::size_t column) {
    if (column >= row.size()) return std::nullopt;
    if (const auto* value = std::get_if<std::uint64_t>(&row[column])) return *value;
    return std::nullopt;
}

std::optional<std::string> TextCell(const std::vector<IDataBase::DbValue>& row, std::size_t column) {
    if (column >= row.size()) return std::nullopt;
    if (const auto* value = std::get_if<std::string>(&row[column])) return *value;
    return std::nullopt;
}

std::unique_ptr<IDataBase::DbCondition> Equals(const char* column, std::uint64_t value) {
    return std::make_unique<IDataBase::DbCondition>(
        IDataBase::DbCondition{column, IDataBase::DbCondition::Equal, value});
}

}  // namespace

IDataBase::TableDefinition DataSource::SchedulesTable() {
    IDataBase::TableDefinition table(TABLE_NAME_SCHEDULES);
    for (const char* column :
         {COLUMN_NAME_SCHEDULES_id, ACTION_CODE, CREATION_TIME, NEXT_EXECUTION, EXPIRATION, PERIOD})
        table.columns.push_back({column, DbType::Integer, false});
    table.constraints.push_back({"id", IDataBase::ConstraintType::PrimaryKey, "", {COLUMN_NAME_SCHEDULES_id}, {}});
    return table;
}

IDataBase::TableDefinition DataSource::ParametersTable() {
    IDataBase::TableDefinition table(TABLE_NAME_SCHEDULES_PARAMS);
    table.columns = {{PARAM_ID, DbType::Integer, false},
                     {PARAM_NAME, DbType::Text, false},
                     {PARAM_TYPE, DbType::Integer, false},
                     {PARAM_VALUE, DbType::Text, false},
                     {PARAM_SCHEDULE, DbType::Integer, false}};
    table.constraints.push_back({"id", IDataBase::ConstraintType::PrimaryKey, "", {PARAM_ID}, {}});
    table.constraints.push_back({PARAM_SCHEDULE,
                                 IDataBase::ConstraintType::ForeignKey,
                                 TABLE_NAME_SCHEDULES,
                                 {PARAM_SCHEDULE},
                                 {COLUMN_NAME_SCHEDULES_id}});
    return table;
}

DataSource::DataSource(std::weak_ptr<IDataBase> database) : _database(std::move(database)) {
    CreateTableSchedules();
    CreateTableSchedulesParameters();
}

void DataSource::CreateTableSchedules() {
    KLOG_DBG(boost::format("Creating table %1%") % TABLE_NAME_SCHEDULES);
    Database()->CreateTable(SchedulesTable());
}

void DataSource::CreateTableSchedulesParameters() {
    KLOG_DBG(boost::format("Creating table %1%") % TABLE_NAME_SCHEDULES_PARAMS);
    Database()->CreateTable(ParametersTable());
}

bool DataSource::SaveSchedule(const Schedule& schedule) {
    const ScheduleDTO stored(schedule);
    auto database = Database();
    std::vector<IDataBase::TransactionItem> items;
    auto row = std::make_unique<IDataBase::DbValueMap>();
    (*row)[COLUMN_NAME_SCHEDULES_id] = std::uint64_t{stored.id};
    (*row)[ACTION_CODE] = std::uint64_t{stored.actionCode};
    (*row)[CREATION_TIME] = Integer(stored.creationTime);
    (*row)[NEXT_EXECUTION] = Integer(stored.nextExecution);
    (*row)[EXPIRATION] = Integer(stored.expiration);
    (*row)[PERIOD] = Integer(stored.period);
    items.emplace_back(TABLE_NAME_SCHEDULES, std::move(row));
    for (const auto& parameter : stored.parameters) {
        auto values = std::make_unique<IDataBase::DbValueMap>();
        (*values)[PARAM_NAME] = parameter.name;
        (*values)[PARAM_VALUE] = parameter.value;
        (*values)[PARAM_TYPE] = Integer(parameter.type);
        (*values)[PARAM_SCHEDULE] = std::uint64_t{parameter.scheduleId};
        items.emplace_back(TABLE_NAME_SCHEDULES_PARAMS, std::move(values));
    }
    return database->Set(items);
}

bool DataSource::DeleteScheduleByActionId(unsigned int id) {
    auto database = Database();
    std::vector<IDataBase::TransactionItem> items;
    items.emplace_back(TABLE_NAME_SCHEDULES_PARAMS, nullptr, Equals(PARAM_SCHEDULE, id));
    items.emplace_back(TABLE_NAME_SCHEDULES, nullptr, Equals(COLUMN_NAME_SCHEDULES_id, id));
    return database->Delete(items);
}

bool DataSource::DeleteSchedules() {
    auto database = Database();
    std::vector<IDataBase::TransactionItem> items;
    items.emplace_back(TABLE_NAME_SCHEDULES_PARAMS, nullptr);
    items.emplace_back(TABLE_NAME_SCHEDULES, nullptr);
    return database->Delete(items);
}

std::vector<Schedule> DataSource::LoadSchedules() {
    auto database = Database();
    std::vector<Schedule> schedules;
    const auto table = database->Get(TABLE_NAME_SCHEDULES, std::nullopt, std::nullopt, 0);
    if (!table) return schedules;
    for (const auto& row : table->rows) {
        std::optional<std::uint64_t> cells[6];
        bool complete = true;
        for (std::size_t column = 0; column < 6; ++column)
            complete = (cells[column] = IntegerCell(row, column)) && complete;
        if (!complete) {
            // One damaged row must not keep every other schedule from loading.
            KLOG_ERR(boost::format("Skipping a stored schedule with an invalid cell (id %1%)") %
                     (cells[0] ? std::to_string(*cells[0]) : std::string("unknown")));
            continue;
        }
        ScheduleDTO stored;
        stored.id = static_cast<std::uint32_t>(*cells[0]);
        stored.actionCode = static_cast<std::uint32_t>(*cells[1]);
        stored.creationTime = static_cast<std::int64_t>(*cells[2]);
        stored.nextExecution = static_cast<std::int64_t>(*cells[3]);
        stored.expiration = static_cast<std::int64_t>(*cells[4]);
        stored.period = static_cast<std::int64_t>(*cells[5]);
        stored.parameters = LoadParameters(stored.id);
        schedules.push_back(static_cast<Schedule>(stored));
    }
    return schedules;
}

std::vector<ParameterDTO> DataSource::LoadParameters(unsigned int scheduleId) {
    std::vector<ParameterDTO> parameters;
    const auto table = Database()->Get(
        TABLE_NAME_SCHEDULES_PARAMS,
        IDataBase::DbCondition{PARAM_SCHEDULE, IDataBase::DbCondition::Equal, std::uint64_t{scheduleId}}, std::nullopt,
        0);
    if (!table) return parameters;
    for (const auto& row : table->rows) {
        const auto id = IntegerCell(row, 0);
        const auto name = TextCell(row, 1);
        const auto type = IntegerCell(row, 2);
        const auto value = TextCell(row, 3);
        const auto schedule = IntegerCell(row, 4);
        if (!id || !name || !type || !value || !schedule) {
            KLOG_ERR(boost::format("Skipping a stored parameter with an invalid cell (schedule %1%)") % scheduleId);
            continue;
        }
        parameters.push_back(
            {*id, *name, static_cast<std::int32_t>(static_cast<std::uint32_t>(*type)), *value, *schedule});
    }
    return parameters;
}

}  // namespace Korvel::CORE
