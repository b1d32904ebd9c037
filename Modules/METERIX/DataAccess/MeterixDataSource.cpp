#include "Modules/METERIX/DataAccess/MeterixDataSource.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SentenceCells.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <charconv>
#include <exception>
#include <type_traits>
#include <variant>

namespace Korvel::Meterix {

using Korvel::Common::V2::DataBase;
using Korvel::Common::V2::SentenceRow;
using Korvel::Common::V2::SentenceValue;
using std::chrono::system_clock;

namespace {

std::int64_t Number(const SentenceValue& cell) { return Korvel::Common::V2::CellNumber(cell); }

std::string Text(const SentenceValue& cell) { return Korvel::Common::V2::CellText(cell); }

std::int64_t Count(DataBase& unit, const std::string& sentence, const std::vector<SentenceValue>& values) {
    const auto rows = unit.ExecuteSentence(sentence, values);
    return rows.empty() || rows.front().empty() ? 0 : Number(rows.front().front());
}

// The id the session gave the row it inserted last.
std::uint64_t LastInsertedId(DataBase& unit) {
    const auto id = Count(unit, "SELECT last_insert_rowid()", {});
    return id > 0 ? static_cast<std::uint64_t>(id) : 0;
}

system_clock::time_point TimePoint(const SentenceValue& cell) {
    return system_clock::time_point(std::chrono::seconds(Number(cell)));
}

std::int64_t UnixSeconds(system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// usag_id, usag_process_id, usag_user_id, usag_title, durt_start, durt_end, idle_time.
UsageInfo ReadUsage(const SentenceRow& row) {
    UsageInfo usage;
    usage.usageId = static_cast<std::int32_t>(Number(row.at(0)));
    usage.processId = static_cast<std::int32_t>(Number(row.at(1)));
    usage.userId = static_cast<std::int32_t>(Number(row.at(2)));
    usage.title = Text(row.at(3));
    usage.start = TimePoint(row.at(4));
    usage.end = TimePoint(row.at(5));
    usage.idleTime = std::chrono::seconds(Number(row.at(6)));
    return usage;
}

constexpr const char* USAGE_COLUMNS =
    "usag_id, usag_process_id, usag_user_id, usag_title, durt_start, durt_end, idle_time";

}  // namespace

std::map<std::string, std::uint64_t> GetUsers() {
    KLOG_ENTER();
    std::map<std::string, std::uint64_t> users;
    try {
        DataBase unit;
        for (const auto& row : unit.ExecuteSentence("SELECT user_id, user_name FROM METERIX_USER"))
            users[Text(row.at(1))] = static_cast<std::uint64_t>(Number(row.at(0)));
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error getting users: %1%") % error.what());
        users.clear();
    }
    KLOG_EXIT();
    return users;
}

std::map<std::filesystem::path, std::uint64_t> GetProcesses() {
    KLOG_ENTER();
    std::map<std::filesystem::path, std::uint64_t> processes;
    try {
        DataBase unit;
        for (const auto& row : unit.ExecuteSentence("SELECT proc_id, proc_path FROM METERIX_PROCESS"))
            processes[std::filesystem::path(Text(row.at(1)))] = static_cast<std::uint64_t>(Number(row.at(0)));
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable GetProcesses: %1%") % error.what());
        processes.clear();
    }
    KLOG_EXIT();
    return processes;
}

MeterixDataSource::MeterixDataSource(std::weak_ptr<Korvel::Common::IDataBase> database)
    : _database(std::move(database)) {}

std::uint64_t MeterixDataSource::InsertUser(const std::string& name) {
    KLOG_ENTER();
    std::uint64_t id = 0;
    try {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO METERIX_USER (user_name) VALUES ({1})", {name});
        unit.Commit();
        id = LastInsertedId(unit);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("User %1% could not be inserted in database METERIX_USER. Error: %2%") % name %
                 error.what());
        id = 0;
    }
    KLOG_EXIT();
    return id;
}

std::uint64_t MeterixDataSource::InsertProcess(const ProcessInfo& process) {
    KLOG_ENTER();
    std::uint64_t id = 0;
    try {
        DataBase unit;
        unit.ExecuteSentence(
            "INSERT INTO METERIX_PROCESS (proc_name, proc_path, proc_manufacturer, proc_product_name, "
            "proc_product_version) VALUES ({1}, {2}, {3}, {4}, {5})",
            {process.name, process.path, process.manufacturer, process.productName, process.productVersion});
        unit.Commit();
        id = LastInsertedId(unit);
    } catch (const std::exception& error) {
        KLOG_WRN(boost::format("Process %1% could not be inserted in database METERIX_PROCESS. Error: %2%") %
                 process.name % error.what());
        id = 0;
    }
    KLOG_EXIT();
    return id;
}

std::vector<Korvel::Common::UserInfo> MeterixDataSource::GetActiveUsers(std::int64_t from, std::int64_t to) {
    KLOG_ENTER();
    std::vector<Korvel::Common::UserInfo> users;
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence(
            "SELECT DISTINCT u.usag_user_id, m.user_name FROM METERIX_USAGE u "
            "INNER JOIN METERIX_USER m ON m.user_id = u.usag_user_id "
            "WHERE u.durt_start >= {1} AND u.durt_end < {2} ORDER BY u.usag_user_id ASC",
            {from, to});
        for (const auto& row : rows) users.push_back({static_cast<std::int32_t>(Number(row.at(0))), Text(row.at(1))});
        if (users.empty()) KLOG_WRN("Not found users active");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error query users metrix: %1%") % error.what());
        users.clear();
    }
    KLOG_EXIT();
    return users;
}

std::vector<ProcessInfo> MeterixDataSource::GetActiveProcess(std::int64_t userId) {
    KLOG_ENTER();
    std::vector<ProcessInfo> processes;
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence(
            "SELECT DISTINCT p.proc_id, p.proc_name, p.proc_path, p.proc_manufacturer, p.proc_product_name, "
            "p.proc_product_version FROM METERIX_PROCESS p "
            "INNER JOIN METERIX_USAGE u ON u.usag_process_id = p.proc_id WHERE u.usag_user_id = {1}",
            {userId});
        for (const auto& row : rows) {
            ProcessInfo process;
            process.id = static_cast<std::int32_t>(Number(row.at(0)));
            process.name = Text(row.at(1));
            process.path = Text(row.at(2));
            process.manufacturer = Text(row.at(3));
            process.productName = Text(row.at(4));
            process.productVersion = Text(row.at(5));
            processes.push_back(std::move(process));
        }
        if (processes.empty()) KLOG_ERR("Error info process");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error query active process: %1%") % error.what());
        processes.clear();
    }
    KLOG_EXIT();
    return processes;
}

bool MeterixDataSource::UpdateUserProcess(const UpdateUserProcessInfo& info, const ImageInfo&,
                                          const ProcessInfo& process) {
    KLOG_ENTER();
    const std::filesystem::path path(process.path);
    if (_users.empty() && _processes.empty()) {
        _users = GetUsers();
        _processes = GetProcesses();
    }

    std::uint64_t userId = 0;
    if (const auto found = _users.find(info.userName); found != _users.end()) {
        userId = found->second;
    } else if (const auto id = InsertUser(info.userName); id > 0) {
        userId = id;
        _users[info.userName] = id;
    }
    std::uint64_t processId = 0;
    if (const auto found = _processes.find(path); found != _processes.end()) {
        processId = found->second;
    } else if (const auto id = InsertProcess(process); id > 0) {
        processId = id;
        _processes[path] = id;
    }
    if (userId < 1 || processId < 1) {
        KLOG_ERR("The user and path was not identified");
        KLOG_EXIT();
        return false;
    }

    bool stored = false;
    try {
        DataBase unit;
        unit.ExecuteSentence(
            "INSERT INTO METERIX_USAGE (usag_user_id, usag_process_id, usag_title, durt_start, durt_end, idle_time) "
            "VALUES ({1}, {2}, {3}, {4}, {5}, {6})",
            {userId, processId, info.title, info.start, info.end, static_cast<std::int64_t>(info.idleTime.count())});
        unit.Commit();
        stored = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Software usage for %1% couldn't be updated. Error: %2%") % info.title % error.what());
    }
    KLOG_EXIT();
    return stored;
}

UsageInfo MeterixDataSource::GetFirstUsage() {
    KLOG_ENTER();
    UsageInfo usage;
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence(std::string("SELECT ") + USAGE_COLUMNS +
                                               " FROM METERIX_USAGE ORDER BY durt_start ASC LIMIT 1");
        if (!rows.empty()) usage = ReadUsage(rows.front());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error getting first usage. %1%") % error.what());
        usage = UsageInfo();
    }
    KLOG_EXIT();
    return usage;
}

std::vector<UsageInfo> MeterixDataSource::GetUsage(system_clock::time_point from, system_clock::time_point to,
                                                   std::int64_t userId, std::int64_t processId) {
    KLOG_ENTER();
    std::vector<UsageInfo> usage;
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence(
            std::string("SELECT ") + USAGE_COLUMNS +
                " FROM METERIX_USAGE WHERE durt_start >= {1} AND durt_start < {2} AND usag_user_id = {3} "
                "AND usag_process_id = {4}",
            {UnixSeconds(from), UnixSeconds(to), userId, processId});
        for (const auto& row : rows) usage.push_back(ReadUsage(row));
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error getting software usage. %1%") % error.what());
        usage.clear();
    }
    KLOG_EXIT();
    return usage;
}

std::int32_t MeterixDataSource::GetMonitoredPeriodDay(std::int64_t from, std::int64_t to) {
    KLOG_ENTER();
    std::int32_t id = 0;
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence(
            "SELECT usag_id FROM METERIX_USAGE WHERE durt_start >= {1} AND durt_end < {2}", {from, to});
        if (rows.empty())
            KLOG_ERR("query did not generate information");
        else
            id = static_cast<std::int32_t>(Number(rows.front().at(0)));
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error getting Period day. %1%") % error.what());
        id = 0;
    }
    KLOG_EXIT();
    return id;
}

std::string MeterixDataSource::GetMeterixData(const std::string& name) {
    KLOG_ENTER();
    std::string value;
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT value FROM METERIX_DATA WHERE name = {1} LIMIT 1", {name});
        if (!rows.empty()) value = Text(rows.front().at(0));
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error getting variable %1%. %2%") % name % error.what());
        value.clear();
    }
    KLOG_EXIT();
    return value;
}

bool MeterixDataSource::SetMeterixData(const std::string& name, const std::string& value) {
    KLOG_ENTER();
    bool stored = false;
    try {
        DataBase unit;
        if (Count(unit, "SELECT COUNT(*) FROM METERIX_DATA WHERE name = {1}", {name}) == 0)
            unit.ExecuteSentence("INSERT INTO METERIX_DATA (name, value) VALUES ({1}, {2})", {name, value});
        else
            unit.ExecuteSentence("UPDATE METERIX_DATA SET value = {1} WHERE name = {2}", {value, name});
        unit.Commit();
        stored = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("unable set MeterixData variable(%1%) - %2%") % name % error.what());
    }
    KLOG_EXIT();
    return stored;
}

bool MeterixDataSource::UpdateStartTimeUsage(std::int64_t usageId, std::int64_t start) {
    KLOG_ENTER();
    bool stored = false;
    try {
        DataBase unit;
        unit.ExecuteSentence("UPDATE METERIX_USAGE SET durt_start = {1} WHERE usag_id = {2}", {start, usageId});
        unit.Commit();
        KLOG_INF(boost::format(" update startTime METERIXUSAGE time - %1% ") % start);
        stored = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("unable update startTime METERIXUSAGE time - %1% - %2%") % start % error.what());
    }
    KLOG_EXIT();
    return stored;
}

bool MeterixDataSource::UpdateEndTimeUsage(std::int64_t end) {
    KLOG_ENTER();
    bool stored = false;
    try {
        DataBase unit;
        if (Count(unit, "SELECT COUNT(*) FROM METERIX_USAGE WHERE durt_end > {1}", {end}) > 0) {
            unit.ExecuteSentence("UPDATE METERIX_USAGE SET durt_end = {1} WHERE durt_end > {1}", {end});
            unit.Commit();
        }
        stored = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("unable update endTime METERIXUSAGE time - %1%  - %2%") % end % error.what());
    }
    KLOG_EXIT();
    return stored;
}

bool MeterixDataSource::DeleteTimeUsage(std::int64_t until) {
    KLOG_ENTER();
    bool deleted = false;
    try {
        DataBase unit;
        if (Count(unit, "SELECT COUNT(*) FROM METERIX_USAGE WHERE durt_end < {1}", {until}) > 0) {
            unit.ExecuteSentence("DELETE FROM METERIX_USAGE WHERE durt_end < {1}", {until});
            unit.Commit();
            KLOG_INF(boost::format("Delete METERIX_USAGE until %1%") % until);
        }
        deleted = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("unable delete METERIXUSAGE in time range until %1% - %2%") % until % error.what());
    }
    KLOG_EXIT();
    return deleted;
}

bool MeterixDataSource::DeleteProcessUsage(std::int64_t until) {
    KLOG_ENTER();
    bool deleted = false;
    try {
        DataBase unit;
        if (Count(unit,
                  "SELECT COUNT(*) FROM METERIX_PROCESS p INNER JOIN METERIX_USAGE u ON u.usag_process_id = p.proc_id "
                  "WHERE u.durt_end < {1}",
                  {until}) > 0) {
            unit.ExecuteSentence(
                "DELETE FROM METERIX_PROCESS WHERE proc_id IN "
                "(SELECT usag_process_id FROM METERIX_USAGE WHERE durt_end < {1})",
                {until});
            unit.Commit();
            KLOG_INF(boost::format("Delete METERIX_PROCESS until %1%") % until);
        }
        deleted = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("unable delete METERIX_PROCESS in time range until %1% - %2%") % until % error.what());
    }
    KLOG_EXIT();
    return deleted;
}

bool MeterixDataSource::DeleteMeterixData(const std::string& name) {
    KLOG_ENTER();
    bool deleted = false;
    try {
        DataBase unit;
        if (Count(unit, "SELECT COUNT(*) FROM METERIX_DATA WHERE name = {1}", {name}) > 0) {
            unit.ExecuteSentence("DELETE FROM METERIX_DATA WHERE name = {1}", {name});
            unit.Commit();
            KLOG_INF(boost::format("DELETE METERIX_DATA value(%1%)") % name);
        }
        deleted = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("unable delete MeterixData value(%1%) - %2%") % name % error.what());
    }
    KLOG_EXIT();
    return deleted;
}

}  // namespace Korvel::Meterix
