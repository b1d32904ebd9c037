#pragma once

#include "Base/Common/DataAccess/IDataBase.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Common {

/// Named settings in one table of the agent database (id, unique name, text value), through
/// IDataBase. Cheap: create one on the stack for a few reads or writes.
class AgentData {
public:
    static constexpr const char* COLUMN_NAME_AGENT_DATA_id = "id";
    static constexpr const char* COLUMN_NAME_AGENT_DATA_name = "name";
    static constexpr const char* COLUMN_NAME_AGENT_DATA_value = "value";
    using TimePoint = std::chrono::system_clock::time_point;

    /// Keeps both and creates the table when it is missing. Throws std::bad_weak_ptr when the
    /// database is gone.
    AgentData(std::weak_ptr<IDataBase> database, std::string table);

    /// Asks the database to create the table (id, name, value); the result is ignored.
    void CreateTable();

    /// Inserts or replaces the row of `name`; true when the database accepted it.
    bool SetData(const std::string& name, const std::string& value);
    /// Same as SetData.
    bool SetString(const std::string& name, const std::string& value) { return SetData(name, value); }
    /// Stores the decimal text of the value.
    bool SetInt64(const std::string& name, std::int64_t value);
    /// Stores the whole seconds since the Unix epoch (the fraction dropped toward zero).
    bool SetDateTime(const std::string& name, TimePoint value);
    /// Deletes the row of `name`; true when the database accepted it (also when there was none).
    bool DeleteRegistry(const std::string& name);

    /// The stored text; empty when there is no row or the query failed.
    std::optional<std::string> GetData(const std::string& name);
    /// Same as GetData.
    std::optional<std::string> GetOptionalString(const std::string& name) { return GetData(name); }
    /// Same as GetData, as an owned pointer (null when absent).
    std::unique_ptr<std::string> GetString(const std::string& name);
    /// The text read as an unsigned 64-bit decimal, its bits as signed. Throws std::invalid_argument
    /// for a text without digits and std::out_of_range beyond 64 bits.
    std::optional<std::int64_t> GetOptionalInt64(const std::string& name);
    /// Same as GetOptionalInt64, as an owned pointer.
    std::unique_ptr<std::int64_t> GetInt64(const std::string& name);
    /// The time point of the stored seconds.
    std::optional<TimePoint> GetOptionalDateTime(const std::string& name);
    /// Same as GetOptionalDateTime, as an owned pointer.
    std::unique_ptr<TimePoint> GetDateTime(const std::string& name);

private:
    std::shared_ptr<IDataBase> Lock() const { return std::shared_ptr<IDataBase>(_database); }

    std::weak_ptr<IDataBase> _database;
    std::string _table;
};

}  // namespace Korvel::Common
