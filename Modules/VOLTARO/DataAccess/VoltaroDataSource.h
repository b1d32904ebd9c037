#pragma once

#include "Modules/VOLTARO/Entities/Energy/ActionInfo.h"
#include "Modules/VOLTARO/Entities/Energy/EnergyPlanPolicyInfo.h"
#include "Modules/VOLTARO/Entities/Energy/StatusInfo.h"
#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ApplicationInfo.h"
#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ForbiddenProgramsPolicyInfo.h"
#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ForbiddenProgramsTrackInfo.h"
#include "Modules/VOLTARO/Entities/PolicyInfo.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Voltaro::V2 {

/// The module's access to its policy and plan tables of the agent database. Every operation opens
/// its own units of work and never holds one while it calls another operation.
class VoltaroDataSource {
public:
    VoltaroDataSource() = delete;

    /// Names of the module's name/value table.
    static constexpr const char* POLICY_ID = "VOLTARO_POLICY_ID";
    static constexpr const char* POLICY_MODIFICATION_DATE = "VOLTARO_POLICY_MODIFICATION_DATE";
    static constexpr const char* POWER_ALLOWED = "POWER_ALLOWED";
    static constexpr const char* FORBIDDEN_PROGRAMS_ALLOWED = "FORBIDDEN_PROGRAMS_ALLOWED";
    static constexpr const char* USB_STORAGE_ALLOWED = "USB_STORAGE_ALLOWED";
    static constexpr const char* LAST_INVENTORY_REQUEST = "VOLTARO_LAST_INVENTORY_REQUEST";
    static constexpr const char* LAST_ADJUST_STATUS_DATE = "LAST_ADJUST_STATUS_DATE";
    static constexpr const char* LAST_REQUEST_TRACK_POWER = "VOLTARO_LAST_REQUEST_TRACK_POWER";

    /// Replaces the stored policy; its id and date are written last, so a policy stored only in
    /// part is downloaded again. False when it gave up.
    static bool UpdatePolicy(const PolicyInfo& policy);

    /// Sets (or inserts) the named value; throws when it gave up.
    static bool SetDataTable(std::int64_t value, const std::string& name);
    /// The named value; empty when there is none or the read gave up.
    static std::optional<std::int64_t> GetDataTable(const std::string& name);
    /// Deletes the named value; false when it gave up.
    static bool DeleteDataTable(const std::string& name);
    /// The stored policy's id; -1 when there is none.
    static std::int32_t GetPolicyID();
    /// The stored policy's modification date; -1 when there is none.
    static std::int64_t GetPolicyModificationDate();

    /// Inserts a plan row; throws when it gave up.
    static bool SetPowerPolicyTable(std::int32_t policyId, std::int32_t planId, const std::string& name,
                                    const std::string& description);
    /// Row id of the first plan row of that plan id; -1 when there is none.
    static std::int32_t GetIdFromPolicyTable(std::int32_t planId);
    /// Inserts a schedule row; throws when it gave up.
    static bool SetSchedulePlanTable(std::int32_t weekday, std::int32_t hour, std::int32_t planRowId);
    /// Inserts an action row; throws when it gave up.
    static bool SetPowerPlanTable(std::int32_t type, const std::string& message, std::int32_t duration,
                                  std::int32_t behavior, std::int32_t planRowId);
    /// Inserts a forbidden-program row; throws when it gave up.
    static bool SetForbiddenProgramTable(const std::string& name, const std::string& message);

    /// Plan row id of the first schedule row; -1 when there is none.
    static std::int32_t GetFirstIDScheduleTable();
    /// Plan row id of the first schedule row of that weekday and hour; -1 when there is none.
    static std::int32_t GetIDScheduleTable(std::int32_t weekday, std::int32_t hour);
    /// Weekday → hour → plan row id of every schedule row (a later row wins).
    static std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> GetAllPolicyIDs();
    /// The plan rows of that row id, with name and description; throws on failure.
    static std::vector<EnergyPlanPolicyInfo> GetStoredInPlan(std::int32_t planRowId);
    /// The actions of that plan row, behaviour as stored; throws on failure.
    static std::vector<ActionInfo> GetStoredInAction(std::int32_t planRowId);
    /// The plan in force at that local time; the empty plan when none is.
    static EnergyPlanPolicyInfo GetEnergyPlan(std::time_t time);

    /// The stored programs, with only their file names; throws on failure.
    static std::vector<ApplicationInfo> GetStoredForbiddenPrograms();
    /// The message of the first stored program; empty when there is none.
    static std::string GetMessageStoredForbiddenPrograms();
    /// The stored forbidden-program policy; a default one when the read gave up.
    static ForbiddenProgramsPolicyInfo GetForbiddenProgramPolicy();

    /// "USB_STORAGE_ALLOWED"; -1 when there is none.
    static std::int32_t GetUsbStatus();
    /// "POWER_ALLOWED"; -1 when there is none.
    static std::int32_t GetPowerStatus();
    /// "FORBIDDEN_PROGRAMS_ALLOWED"; -1 when there is none.
    static std::int32_t GetForbiddenProgramsStatus();
    /// "VOLTARO_LAST_INVENTORY_REQUEST"; -1 when there is none.
    static std::int32_t GetLastInventoryRequest();
    /// "VOLTARO_LAST_REQUEST_TRACK_POWER"; -1 when there is none.
    static std::int32_t GetLastRequestPowerStatus();
    /// Date of the newest USB track row; -1 when there is none.
    static std::int32_t GetLastTrackUSBTable();
    /// Attempts of the newest USB track row; -1 when there is none, 0 when the read gave up.
    static std::int32_t GetLastCountTrackUSBTable();
    /// Sets the attempts and date of the track row of that plan row and row id, or adds a row
    /// (whose id the table gives) when there is none; false for plan row -1. Throws when it gave up.
    static bool SetTrackUSBTable(std::int32_t date, std::int32_t attempts, std::int32_t planRowId, std::int32_t rowId);
    /// Highest row id of the USB track; -1 when there is none.
    static std::int32_t GetLastIDTrackUSBTable();
    /// Highest row id of the forbidden-program track; -1 when there is none.
    static std::int32_t GetLastIDTrackSoftwareTable();
    /// Highest row id of the power-status history; -1 when there is none.
    static std::int32_t GetLastIDTrackPowerTable();
    /// The USB attempts of all rows; -1 when they add up to 0. Throws on failure.
    static std::int32_t GetUsbTrack();
    /// Status of the earliest row dated at or before the time; -1 when there is none.
    static std::int32_t GetLastStatusPowerTrack(std::int32_t time);
    /// Date of the earliest row of the history; -1 when there is none.
    static std::int32_t GetFirstDatePowerStatus();
    /// The earliest row of the history; empty when there is none. Throws on failure.
    static std::optional<StatusInfo> GetFirstStatusPowerTrack();
    /// The latest row of the history; empty when there is none. Throws on failure.
    static std::optional<StatusInfo> GetLastStatusPowerTrack();
    /// The history in ascending date order. Throws on failure.
    static std::vector<StatusInfo> GetPowerTrack();
    /// Adds a status row; false when it gave up.
    static bool SetPowerStatusTable(std::int32_t status, std::int32_t date);
    /// The programs met and how often. Throws on failure.
    static std::vector<ForbiddenProgramsTrackInfo> GetForbiddenProgramTrack();
    /// How often the program was met; -1 when never.
    static std::int32_t CheckCountForbiddenPrograms(const std::string& name);
    /// Counts one more hit of the program over the count read before (below 1 creates its row
    /// with 1); throws when it gave up.
    static bool SetTrackForbiddenPrograms(const std::string& name, std::int32_t count);
};

}  // namespace Korvel::Voltaro::V2
