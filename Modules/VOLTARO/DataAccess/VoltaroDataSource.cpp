#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/CharacterConverter.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/VOLTARO/DataAccess/StoreCells.h"
#include "Modules/VOLTARO/DataAccess/StoreRetry.h"

#include <boost/format.hpp>

#include <exception>

namespace Korvel::Voltaro::V2 {

using Korvel::Common::CharacterConverter;
using Korvel::Common::V2::DataBase;
using Korvel::Common::V2::SentenceRows;
using Korvel::Common::V2::SentenceValue;

using namespace StoreCells;

bool VoltaroDataSource::SetDataTable(std::int64_t value, const std::string& name) {
    std::exception_ptr error;
    const auto result = StoreRetry::Run(
        "Unable to set data table VOLTARO: %1%",
        [&] {
            DataBase unit;
            const auto rows = unit.ExecuteSentence("SELECT count(*) FROM VOLTARO_DATA WHERE name = {1}", {name});
            const std::int64_t count = rows.empty() || rows.front().empty() ? 0 : CountCell(rows.front().front());
            if (count < 1)
                unit.ExecuteSentence("INSERT INTO VOLTARO_DATA (name, value) VALUES ({1}, {2})", {name, value});
            else
                unit.ExecuteSentence("UPDATE VOLTARO_DATA SET value = {1} WHERE name = {2}", {value, name});
            unit.Commit();
            return true;
        },
        error);
    if (!result) std::rethrow_exception(error);
    return true;
}

std::optional<std::int64_t> VoltaroDataSource::GetDataTable(const std::string& name) {
    const auto result = StoreRetry::Run("Unable to Get Data value: %1%", [&] {
        return FirstCell<std::int64_t>("SELECT value FROM VOLTARO_DATA WHERE name = {1} ORDER BY id", {name});
    });
    return result ? *result : std::nullopt;
}

bool VoltaroDataSource::DeleteDataTable(const std::string& name) {
    return StoreRetry::Run("Unable to delete data table VOLTARO: %1%",
                           [&] {
                               DataBase unit;
                               unit.ExecuteSentence("DELETE FROM VOLTARO_DATA WHERE name = {1}", {name});
                               unit.Commit();
                               return true;
                           })
        .value_or(false);
}

std::int32_t VoltaroDataSource::GetPolicyID() {
    const auto value = StoreRetry::Run("Unable to Get policy ID: %1%", [] {
        return FirstCell<std::int64_t>("SELECT value FROM VOLTARO_DATA WHERE name = {1} ORDER BY id",
                                       {std::string(POLICY_ID)});
    });
    return value && *value ? static_cast<std::int32_t>(**value) : -1;
}

std::int64_t VoltaroDataSource::GetPolicyModificationDate() {
    return ReadOr<std::int64_t>(-1, "Unable to Get policy modification date: %1%",
                                "SELECT value FROM VOLTARO_DATA WHERE name = {1} ORDER BY id",
                                {std::string(POLICY_MODIFICATION_DATE)});
}

bool VoltaroDataSource::SetPowerPolicyTable(std::int32_t policyId, std::int32_t planId, const std::string& name,
                                            const std::string& description) {
    return Write("Unable to set power policy VOLTARO: %1%",
                 "INSERT INTO VOLTARO_POWER_POLICY (id_plan, id_power, name, description) VALUES ({1}, {2}, {3}, {4})",
                 {policyId, planId, name, description});
}

std::int32_t VoltaroDataSource::GetIdFromPolicyTable(std::int32_t planId) {
    return ReadOr<std::int32_t>(-1, "Unable to Get id from policy table VOLTARO: %1%",
                                "SELECT id FROM VOLTARO_POWER_POLICY WHERE id_power = {1} ORDER BY id", {planId});
}

bool VoltaroDataSource::SetSchedulePlanTable(std::int32_t weekday, std::int32_t hour, std::int32_t planRowId) {
    return Write("Unable to set schedule plan table VOLTARO: %1%",
                 "INSERT INTO VOLTARO_SCHEDULE_PLAN (day, hour, id_power_policy) VALUES ({1}, {2}, {3})",
                 {weekday, hour, planRowId});
}

bool VoltaroDataSource::SetPowerPlanTable(std::int32_t type, const std::string& message, std::int32_t duration,
                                          std::int32_t behavior, std::int32_t planRowId) {
    return Write("Unable to set Power Plan Table VOLTARO: %1%",
                 "INSERT INTO VOLTARO_POWER_PLAN (type, message, duration, behavior, id_plan_policy) "
                 "VALUES ({1}, {2}, {3}, {4}, {5})",
                 {type, message, duration, behavior, planRowId});
}

bool VoltaroDataSource::SetForbiddenProgramTable(const std::string& name, const std::string& message) {
    return Write("Unable to set Forbidden Program Table VOLTARO: %1%",
                 "INSERT INTO VOLTARO_FORBIDDEN_PROGRAMS (name, message) VALUES ({1}, {2})", {name, message});
}

std::int32_t VoltaroDataSource::GetFirstIDScheduleTable() {
    return ReadOr<std::int32_t>(-1, "Unable to Get id from Schedule table : %1%",
                                "SELECT id_power_policy FROM VOLTARO_SCHEDULE_PLAN ORDER BY id LIMIT 1", {});
}

std::int32_t VoltaroDataSource::GetIDScheduleTable(std::int32_t weekday, std::int32_t hour) {
    return ReadOr<std::int32_t>(-1, "Unable to Get id from Schedule table : %1%",
                                "SELECT id_power_policy FROM VOLTARO_SCHEDULE_PLAN WHERE day = {1} AND hour = {2} "
                                "ORDER BY id",
                                {weekday, hour});
}

std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> VoltaroDataSource::GetAllPolicyIDs() {
    SentenceRows rows;
    StoreRetry::Run("Unable to Get id from Schedule table : %1%", [&] {
        DataBase unit;
        rows = unit.ExecuteSentence("SELECT day, hour, id_power_policy FROM VOLTARO_SCHEDULE_PLAN ORDER BY id");
        return true;
    });
    std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> plans;
    for (const auto& row : rows) {
        if (row.size() != 3) continue;
        const auto* day = std::get_if<std::int32_t>(&row[0]);
        const auto* hour = std::get_if<std::int32_t>(&row[1]);
        const auto* plan = std::get_if<std::int32_t>(&row[2]);
        if (day != nullptr && hour != nullptr && plan != nullptr) plans[*day][*hour] = *plan;
    }
    return plans;
}

std::vector<EnergyPlanPolicyInfo> VoltaroDataSource::GetStoredInPlan(std::int32_t planRowId) {
    DataBase unit;
    std::vector<EnergyPlanPolicyInfo> plans;
    for (const auto& row :
         unit.ExecuteSentence("SELECT name, description FROM VOLTARO_POWER_POLICY WHERE id = {1}", {planRowId})) {
        EnergyPlanPolicyInfo plan;
        plan.name = std::get<std::string>(row.at(0));
        plan.description = std::get<std::string>(row.at(1));
        plans.push_back(std::move(plan));
    }
    return plans;
}

std::vector<ActionInfo> VoltaroDataSource::GetStoredInAction(std::int32_t planRowId) {
    DataBase unit;
    std::vector<ActionInfo> actions;
    for (const auto& row : unit.ExecuteSentence(
             "SELECT type, message, duration, behavior FROM VOLTARO_POWER_PLAN WHERE id_plan_policy = {1} ORDER BY id",
             {planRowId})) {
        ActionInfo action;
        action.actionType = std::get<std::int32_t>(row.at(0));
        action.message = std::get<std::string>(row.at(1));
        action.waitTime = static_cast<std::uint16_t>(std::get<std::int32_t>(row.at(2)));
        action.behavior = std::get<std::int32_t>(row.at(3));
        actions.push_back(std::move(action));
    }
    return actions;
}

EnergyPlanPolicyInfo VoltaroDataSource::GetEnergyPlan(std::time_t time) {
    const auto result = StoreRetry::Run("Unable Get Energy Plan - %1%", [time] {
        EnergyPlanPolicyInfo plan;
        std::tm local{};
        localtime_r(&time, &local);
        const std::int32_t rowId = GetIDScheduleTable(local.tm_wday, local.tm_hour);
        if (rowId == -1) return plan;
        for (const auto& stored : GetStoredInPlan(rowId)) {
            plan.name = stored.name;
            plan.description = stored.description;
        }
        for (const auto& stored : GetStoredInAction(rowId)) plan.actions.push_back(stored);
        return plan;
    });
    return result.value_or(EnergyPlanPolicyInfo());
}

std::vector<ApplicationInfo> VoltaroDataSource::GetStoredForbiddenPrograms() {
    DataBase unit;
    std::vector<ApplicationInfo> programs;
    for (const auto& row : unit.ExecuteSentence("SELECT name FROM VOLTARO_FORBIDDEN_PROGRAMS ORDER BY id")) {
        ApplicationInfo program;
        program.exeFileName = std::get<std::string>(row.at(0));
        programs.push_back(std::move(program));
    }
    return programs;
}

std::string VoltaroDataSource::GetMessageStoredForbiddenPrograms() {
    return ReadOr<std::string>("", "Unable to Get message for forbidden program: %1%",
                               "SELECT message FROM VOLTARO_FORBIDDEN_PROGRAMS ORDER BY id LIMIT 1", {});
}

ForbiddenProgramsPolicyInfo VoltaroDataSource::GetForbiddenProgramPolicy() {
    const auto result = StoreRetry::Run("Unable GetForbiddenProgramPolicy - %1%", [] {
        ForbiddenProgramsPolicyInfo policy;
        policy.applications = GetStoredForbiddenPrograms();
        policy.message = GetMessageStoredForbiddenPrograms();
        return policy;
    });
    return result.value_or(ForbiddenProgramsPolicyInfo());
}

bool VoltaroDataSource::UpdatePolicy(const PolicyInfo& policy) {
    static constexpr const char* CLEARED[] = {"VOLTARO_TRACK_FORBIDDEN_PROGRAMS",
                                              "VOLTARO_TRACK_USB",
                                              "VOLTARO_FORBIDDEN_PROGRAMS",
                                              "VOLTARO_SCHEDULE_PLAN",
                                              "VOLTARO_POWER_PLAN",
                                              "VOLTARO_POWER_POLICY"};
    const auto result = StoreRetry::Run("Unable to update policy: %1%", [&policy] {
        // The id and date go first and come back last: a policy stored in part has no id, so the
        // next synchronisation downloads it again.
        if (!DeleteDataTable(POLICY_ID) || !DeleteDataTable(POLICY_MODIFICATION_DATE))
            throw std::runtime_error("the stored policy id could not be removed");
        for (const char* table : CLEARED) DataBase::ClearTable(table);
        if (policy.energyPlans.empty()) {
            SetDataTable(0, POWER_ALLOWED);
        } else {
            for (const auto& plan : policy.energyPlans) {
                const auto planId = static_cast<std::int32_t>(plan.id);
                SetPowerPolicyTable(plan.policyId, planId, CharacterConverter::ChangeSpecialCharacter(plan.name),
                                    CharacterConverter::ChangeSpecialCharacter(plan.description));
                const std::int32_t rowId = GetIdFromPolicyTable(planId);
                if (rowId == -1) {
                    KLOG_INF("THERE IS NOT POWER POLICY");
                    return false;
                }
                for (const auto& entry : plan.schedule) SetSchedulePlanTable(entry.weekday, entry.hour, rowId);
                for (const auto& action : plan.actions)
                    SetPowerPlanTable(action.actionType, CharacterConverter::ChangeSpecialCharacter(action.message),
                                      action.waitTime, action.behavior + 2, rowId);
            }
            SetDataTable(1, POWER_ALLOWED);
        }
        if (policy.forbiddenPrograms) {
            for (const auto& application : policy.forbiddenPrograms->applications)
                SetForbiddenProgramTable(application.exeFileName, policy.forbiddenPrograms->message);
            SetDataTable(1, FORBIDDEN_PROGRAMS_ALLOWED);
        } else {
            SetDataTable(0, FORBIDDEN_PROGRAMS_ALLOWED);
        }
        SetDataTable(policy.restrictions ? (policy.restrictions->allowUsb ? 1 : 0) : -1, USB_STORAGE_ALLOWED);
        SetDataTable(policy.id, POLICY_ID);
        SetDataTable(static_cast<std::int64_t>(policy.updateDate), POLICY_MODIFICATION_DATE);
        return true;
    });
    return result.value_or(false);
}

}  // namespace Korvel::Voltaro::V2
