// The static table queries of the unit of work: configuration, housekeeping, "DATA", schedules and
// the remote-control workstation agent's settings.
#include "Base/Common/DataAccess/DataBaseV2.h"

#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/DataAccess/SqlIdentifier.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <variant>

namespace Korvel::Common::V2 {

namespace {

constexpr const char* SCHEDULES_TABLE = "ACTION_SYSTEM_SCHEDULES";
constexpr const char* SCHEDULE_PARAMETERS_TABLE = "ACTION_SYSTEM_SCHEDULES_PARAMETERS";

// The leading decimal number of a text, as the C conversion reads it (0 when there is none).
std::int32_t LeadingNumber(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// A count or id cell: counts arrive as text, ids of INTEGER columns as integers.
std::int64_t NumberOf(const SentenceValue& value) {
    return std::visit(
        [](const auto& cell) -> std::int64_t {
            using Cell = std::decay_t<decltype(cell)>;
            if constexpr (std::is_same_v<Cell, std::string>)
                return LeadingNumber(cell);
            else if constexpr (std::is_arithmetic_v<Cell>)
                return static_cast<std::int64_t>(cell);
            else
                return 0;
        },
        value);
}

// The single cell of a one-row, one-column result; empty when there is no row.
const SentenceValue* FirstCell(const SentenceRows& rows) {
    if (rows.empty() || rows.front().empty()) return nullptr;
    return &rows.front().front();
}

// A text cell; NULL counts as no value. Any other kind throws std::bad_variant_access.
std::optional<std::string> OptionalText(const SentenceValue& cell) {
    if (std::holds_alternative<SentenceNull>(cell)) return std::nullopt;
    return std::get<std::string>(cell);
}

std::optional<std::string> ReadConfigurationValue(DataBase& unit, const std::string& name) {
    const auto rows = unit.ExecuteSentence("SELECT value FROM CONFIGURATION_MANAGER WHERE name = '{1}'", {name});
    const SentenceValue* cell = FirstCell(rows);
    if (cell == nullptr) return std::nullopt;
    return OptionalText(*cell);
}

std::string JoinIds(const std::set<std::int32_t>& ids) {
    std::string text;
    for (const auto id : ids) {
        if (!text.empty()) text += ",";
        text += std::to_string(id);
    }
    return text;
}

std::set<std::int32_t> IdSet(const SentenceRows& rows) {
    std::set<std::int32_t> ids;
    for (const auto& row : rows)
        if (!row.empty()) ids.insert(static_cast<std::int32_t>(NumberOf(row.front())));
    return ids;
}

}  // namespace

std::int32_t DataBase::GetProfileId() {
    std::string configuration;
    {
        DataBase unit;
        configuration = ReadConfigurationValue(unit, "MAIN_CONFIGURATION").value_or("");
    }
    // Only a profile id written as a JSON string counts; a number has no text form here.
    auto profile = json::JSON::Load(configuration);
    const std::string id = profile["profile"].ToString();
    KLOG_VER(boost::format("Current Profile Id %1%") % id);
    return LeadingNumber(id);
}

bool DataBase::IsProfileUpdated() {
    const std::int32_t profileId = GetProfileId();
    DataBase unit;
    return LeadingNumber(ReadConfigurationValue(unit, "CORE_CURRENT_PROFILE_ID").value_or("")) == profileId;
}

bool DataBase::IsEnableNotificationServer() {
    DataBase unit;
    try {
        const auto value = ReadConfigurationValue(unit, "NOTIFICATION_SERVER_STATUS");
        return value && LeadingNumber(*value) == 1;
    } catch (const std::bad_variant_access& error) {
        KLOG_ERR(boost::format("Unable execute query: %1%") % error.what());
        return false;
    }
}

std::optional<std::string> DataBase::NotificationServerUrl() {
    try {
        DataBase unit;
        return ReadConfigurationValue(unit, "NOTIFICATION_SERVER_VALUE");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable execute query: %1%") % error.what());
        return std::nullopt;
    }
}

bool DataBase::IsTableEmpty(const std::string& table) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT count(*) FROM " + QuoteSqlIdentifier(table), {});
        const SentenceValue* cell = FirstCell(rows);
        return cell != nullptr && NumberOf(*cell) == 0;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error to Check Empty Table: %1%") % error.what());
        return false;
    }
}

bool DataBase::ExistTable(const std::string& table) {
    try {
        DataBase unit;
        const auto rows =
            unit.ExecuteSentence("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '{1}'", {table});
        const SentenceValue* cell = FirstCell(rows);
        return cell != nullptr && NumberOf(*cell) > 0;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error to Check Exist Table: %1%") % error.what());
        return false;
    }
}

bool DataBase::ClearTable(const std::string& table) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT count(*) FROM " + QuoteSqlIdentifier(table), {});
        const SentenceValue* cell = FirstCell(rows);
        if (cell == nullptr || NumberOf(*cell) < 1) return true;
        unit.ExecuteSentence("DELETE FROM " + QuoteSqlIdentifier(table), {});
        unit.Commit();
        KLOG_VER(boost::format("Table %1% clear") % table);
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error to delete %1%: %2%") % table % error.what());
        return false;
    }
}

bool DataBase::SetDataTable(const std::string& name, std::int32_t value) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT id FROM DATA WHERE name = '{1}'", {name});
        if (const SentenceValue* id = FirstCell(rows))
            unit.ExecuteSentence("UPDATE DATA SET value = {1} WHERE id = {2}", {value, *id});
        else
            unit.ExecuteSentence("INSERT OR IGNORE INTO DATA (value, name) VALUES ({1}, '{2}')", {value, name});
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to Insert data inventory time: %1%") % error.what());
        return false;
    }
}

std::int32_t DataBase::GetDataTable(const std::string& name) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT value FROM DATA WHERE name = '{1}'", {name});
        const SentenceValue* cell = FirstCell(rows);
        const auto text = cell == nullptr ? std::nullopt : OptionalText(*cell);
        return text ? LeadingNumber(*text) : 0;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to Get data table: %1%") % error.what());
        return 0;
    }
}

std::optional<std::string> DataBase::GetOptionalStringDataTable(const std::string& name) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT value FROM DATA WHERE name = '{1}'", {name});
        const SentenceValue* cell = FirstCell(rows);
        auto text = cell == nullptr ? std::nullopt : OptionalText(*cell);
        if (!text) KLOG_DBG(boost::format("Table data has not value for key %1%") % name);
        return text;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to Get data table: %1%") % error.what());
        return std::nullopt;
    }
}

std::set<std::int32_t> DataBase::GetSchedulesParameterIdsByActionCode(std::int32_t actionCode, const std::string& name,
                                                                      const std::string& value) {
    std::set<std::int32_t> ids;
    {
        DataBase unit;
        ids = IdSet(unit.ExecuteSentence(
            "SELECT s.id FROM ACTION_SYSTEM_SCHEDULES s JOIN ACTION_SYSTEM_SCHEDULES_PARAMETERS p"
            " ON p.schedule_fk = s.id WHERE s.action_code = {1} AND p.name = '{2}' AND p.string_value = '{3}'",
            {actionCode, name, value}));
    }
    if (ids.empty())
        KLOG_DBG(boost::format("Table data has not value for key %1%, value %2% and actionCode %3%") % name % value %
                 actionCode);
    return ids;
}

std::set<std::int32_t> DataBase::GetSchedulesParameterIds(const std::string& name, const std::string& value) {
    std::set<std::int32_t> ids;
    {
        DataBase unit;
        ids = IdSet(unit.ExecuteSentence(
            "SELECT schedule_fk FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS WHERE name = '{1}' AND string_value = '{2}'",
            {name, value}));
    }
    if (ids.empty()) KLOG_DBG(boost::format("Table data has not value for key %1% and value %2%") % name % value);
    return ids;
}

bool DataBase::CheckSchedulesActions(const std::vector<std::int32_t>& actionCodes) {
    if (actionCodes.empty()) return true;
    DataBase unit;
    for (const auto code : actionCodes) {
        const auto rows =
            unit.ExecuteSentence("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES WHERE action_code = {1}", {code});
        const SentenceValue* cell = FirstCell(rows);
        if (cell == nullptr || NumberOf(*cell) == 0) return false;
    }
    return true;
}

void DataBase::DeleteTabeIds(const std::string& table, const std::string& column, const std::set<std::int32_t>& ids) {
    if (ids.empty()) return;
    const std::string idsText = JoinIds(ids);
    try {
        std::string statement =
            "DELETE FROM " + QuoteSqlIdentifier(table) + " WHERE " + QuoteSqlIdentifier(column) + " IN (";
        std::vector<SentenceValue> values;
        for (const auto id : ids) {
            if (!values.empty()) statement += ", ";
            values.emplace_back(id);
            statement += "{" + std::to_string(values.size()) + "}";
        }
        statement += ")";
        DataBase unit;
        unit.ExecuteSentence(statement, values);
        unit.Commit();
        KLOG_INF(boost::format("Ids %1% from table %2% have been deleted") % idsText % table);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error to delete Ids %1% from table %2% Error %3%") % idsText % table % error.what());
    }
}

void DataBase::DeleteSchedulesIds(const std::set<std::int32_t>& ids) { DeleteTabeIds(SCHEDULES_TABLE, "id", ids); }

void DataBase::DeleteSchedulesParametersIds(const std::set<std::int32_t>& ids) {
    DeleteTabeIds(SCHEDULE_PARAMETERS_TABLE, "schedule_fk", ids);
}

bool DataBase::CleanScheduler() {
    try {
        DataBase unit;
        unit.ExecuteSentence("DELETE FROM ACTION_SYSTEM_SCHEDULES", {});
        unit.Commit();
        KLOG_INF("Schedules Table has been cleaned");
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error to delete schedules: %1%") % error.what());
        return false;
    }
}

std::optional<KontrelConfigurationInfo> DataBase::GetKontrelInfo() {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT isEnabledKontrel, downloadUrl FROM KONTREL_DATA_TABLE", {});
        if (rows.empty() || rows.front().size() < 2) {
            KLOG_WRN("KONTREL configuration cannot be accessed");
            return std::nullopt;
        }
        KontrelConfigurationInfo info;
        info.enabled = NumberOf(rows.front()[0]) != 0;
        // A NULL address is no address.
        info.downloadUrl = OptionalText(rows.front()[1]).value_or("");
        return info;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable execute query: %1%") % error.what());
        return std::nullopt;
    }
}

}  // namespace Korvel::Common::V2
