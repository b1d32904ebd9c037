#pragma once

#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/Mac/UserIdentify.h"
#include "Modules/METERIX/DataAccess/ImageInfo.h"
#include "Modules/METERIX/DataAccess/ProcessInfo.h"
#include "Modules/METERIX/DataAccess/UpdateUserProcessInfo.h"
#include "Modules/METERIX/DataAccess/UsageInfo.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Meterix {

/// Every metered user's id by name; empty (logged) on failure.
std::map<std::string, std::uint64_t> GetUsers();
/// Every metered program's id by path; empty (logged) on failure.
std::map<std::filesystem::path, std::uint64_t> GetProcesses();

/// The metering module's access to its four tables. Each operation runs in a unit of work of its
/// own with every value bound, and answers its failure value (logged) instead of throwing. The
/// user and program caches are not locked: one object serves one thread at a time.
class MeterixDataSource {
public:
    /// Empty caches; the database reference is kept, the operations use the unit-of-work layer.
    explicit MeterixDataSource(std::weak_ptr<Korvel::Common::IDataBase> database);

    /// Adds a user; its new id, 0 on failure.
    std::uint64_t InsertUser(const std::string& name);
    /// Adds a program; its new id, 0 on failure.
    std::uint64_t InsertProcess(const ProcessInfo& process);
    /// Distinct users with usage starting at or after `from` and ending before `to` (Unix seconds),
    /// by id ascending.
    std::vector<Korvel::Common::UserInfo> GetActiveUsers(std::int64_t from, std::int64_t to);
    /// Distinct programs the user has usage of.
    std::vector<ProcessInfo> GetActiveProcess(std::int64_t userId);
    /// Stores one usage interval, adding the user and the program when they are new; true when the
    /// usage row was stored.
    bool UpdateUserProcess(const UpdateUserProcessInfo& info, const ImageInfo& image, const ProcessInfo& process);
    /// The earliest usage row; a new record when there is none or on failure.
    UsageInfo GetFirstUsage();
    /// The usage of the user and program starting in [from, to) (whole seconds).
    std::vector<UsageInfo> GetUsage(std::chrono::system_clock::time_point from,
                                    std::chrono::system_clock::time_point to, std::int64_t userId,
                                    std::int64_t processId);
    /// The first usage id starting at or after `from` and ending before `to`; 0 when none.
    std::int32_t GetMonitoredPeriodDay(std::int64_t from, std::int64_t to);

    /// The first value stored under the name; empty when none or on failure.
    static std::string GetMeterixData(const std::string& name);
    /// Inserts the value, or replaces it in every row of the name.
    static bool SetMeterixData(const std::string& name, const std::string& value);
    /// Moves the start of one usage row.
    static bool UpdateStartTimeUsage(std::int64_t usageId, std::int64_t start);
    /// Clips every usage end after `end` to it.
    static bool UpdateEndTimeUsage(std::int64_t end);
    /// Deletes the usage rows ending strictly before `until`.
    static bool DeleteTimeUsage(std::int64_t until);
    /// Deletes the programs that have usage ending strictly before `until` (the usage rows stay).
    static bool DeleteProcessUsage(std::int64_t until);
    /// Deletes every row of the name.
    static bool DeleteMeterixData(const std::string& name);

private:
    std::weak_ptr<Korvel::Common::IDataBase> _database;
    std::map<std::string, std::uint64_t> _users;
    std::map<std::filesystem::path, std::uint64_t> _processes;
};

}  // namespace Korvel::Meterix
