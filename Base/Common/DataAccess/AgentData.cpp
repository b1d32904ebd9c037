#include "Base/Common/DataAccess/AgentData.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::Common {

AgentData::AgentData(std::weak_ptr<IDataBase> database, std::string table)
    : _database(std::move(database)), _table(std::move(table)) {
    KLOG_DBG("Using table " + _table);
    CreateTable();
}

void AgentData::CreateTable() {
    const auto database = Lock();
    KLOG_DBG("Creating table " + _table);
    IDataBase::TableDefinition definition(_table);
    definition.columns = {{COLUMN_NAME_AGENT_DATA_id, IDataBase::DbType::Integer, false},
                          {COLUMN_NAME_AGENT_DATA_name, IDataBase::DbType::Text, false},
                          {COLUMN_NAME_AGENT_DATA_value, IDataBase::DbType::Text, false}};
    IDataBase::ConstraintDefinition primary;
    primary.name = COLUMN_NAME_AGENT_DATA_id;
    primary.type = IDataBase::ConstraintType::PrimaryKey;
    primary.columns = {COLUMN_NAME_AGENT_DATA_id};
    IDataBase::ConstraintDefinition unique;
    unique.name = COLUMN_NAME_AGENT_DATA_name;
    unique.type = IDataBase::ConstraintType::Unique;
    unique.columns = {COLUMN_NAME_AGENT_DATA_name};
    definition.constraints = {primary, unique};
    database->CreateTable(definition);
}

bool AgentData::SetData(const std::string& name, const std::string& value) {
    const auto database = Lock();
    const IDataBase::DbValueMap values{{COLUMN_NAME_AGENT_DATA_name, name}, {COLUMN_NAME_AGENT_DATA_value, value}};
    return database->Set(_table, values, std::nullopt, nullptr);
}

bool AgentData::SetInt64(const std::string& name, std::int64_t value) { return SetData(name, std::to_string(value)); }

bool AgentData::SetDateTime(const std::string& name, TimePoint value) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(value.time_since_epoch()).count();
    return SetData(name, std::to_string(seconds));
}

bool AgentData::DeleteRegistry(const std::string& name) {
    const auto database = Lock();
    return database->Delete(_table,
                            IDataBase::DbCondition{COLUMN_NAME_AGENT_DATA_name, IDataBase::DbCondition::Equal, name});
}

std::optional<std::string> AgentData::GetData(const std::string& name) {
    const auto database = Lock();
    const auto result =
        database->Get(_table, IDataBase::DbCondition{COLUMN_NAME_AGENT_DATA_name, IDataBase::DbCondition::Equal, name},
                      std::nullopt, 0);
    if (!result || result->rows.empty()) return std::nullopt;
    return std::get<std::string>(result->rows.front().at(2));
}

std::unique_ptr<std::string> AgentData::GetString(const std::string& name) {
    auto value = GetData(name);
    return value ? std::make_unique<std::string>(std::move(*value)) : nullptr;
}

std::optional<std::int64_t> AgentData::GetOptionalInt64(const std::string& name) {
    const auto text = GetData(name);
    if (!text) return std::nullopt;
    return static_cast<std::int64_t>(std::stoull(*text));
}

std::unique_ptr<std::int64_t> AgentData::GetInt64(const std::string& name) {
    const auto value = GetOptionalInt64(name);
    return value ? std::make_unique<std::int64_t>(*value) : nullptr;
}

std::optional<AgentData::TimePoint> AgentData::GetOptionalDateTime(const std::string& name) {
    const auto seconds = GetOptionalInt64(name);
    if (!seconds) return std::nullopt;
    return TimePoint(std::chrono::seconds(*seconds));
}

std::unique_ptr<AgentData::TimePoint> AgentData::GetDateTime(const std::string& name) {
    const auto value = GetOptionalDateTime(name);
    return value ? std::make_unique<TimePoint>(*value) : nullptr;
}

}  // namespace Korvel::Common
