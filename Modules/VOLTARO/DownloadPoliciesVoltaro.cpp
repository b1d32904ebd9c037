#include "Modules/VOLTARO/DownloadPoliciesVoltaro.h"

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Base/Common/ModuleSystem/ModuleDependencies.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TimeFunctions.h"
#include "Modules/VOLTARO/DataAccess/AdjStatusDateDBSeeker.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Modules/VOLTARO/Entities/PolicyInfo.h"
#include "Modules/VOLTARO/RunMappedAction.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Korvel::Voltaro {

using Korvel::Common::ActionParameters;
using Korvel::Common::AgentData;
using Korvel::Common::DownloadFileResponseInfo;
using V2::VoltaroDataSource;

namespace {

constexpr std::uint32_t NO_POLICY_RESULT = 31003;
constexpr std::int32_t POLICY_FILE_TYPE = 3;

std::chrono::milliseconds NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        Korvel::Common::Platform::Clock().Now().time_since_epoch());
}

}  // namespace

DownloadPoliciesVoltaro::DownloadPoliciesVoltaro(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies,
                                                 const ActionMapper& mapper, ActionMap&)
    : ActionPerformerBase(VOLTARO, mapper, dependencies) {
    _configuration = std::shared_ptr<Korvel::Common::ModuleDependencies>(dependencies)->configuration.voltaro;
}

void DownloadPoliciesVoltaro::DownloadPolicies() {
    KLOG_ENTER();
    std::unique_lock lock(_downloadMutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (IsValidConfig()) DownloadPolicy();
    KLOG_EXIT();
}

bool DownloadPoliciesVoltaro::IsValidConfig() {
    KLOG_ENTER();
    if (!_configuration) {
        KLOG_WRN("ScheduleInfo in VOLTARO configuration not set");
        return false;
    }
    bool valid = false;
    if (_configuration->synchronization && _configuration->synchronization->period.count() > 0)
        valid = true;
    else
        KLOG_INF("Invalid Synchronization value in VOLTARO ");
    if (_configuration->inventory && _configuration->inventory->period.count() > 0)
        valid = true;
    else
        KLOG_INF("Invalid Send value in VOLTARO ");
    KLOG_EXIT();
    return valid;
}

void DownloadPoliciesVoltaro::DownloadPolicy() {
    KLOG_ENTER();
    if (const auto file = GetPolicyFile()) SavePolicyInDatabase(*file);
    KLOG_EXIT();
}

std::unique_ptr<DownloadFileResponseInfo> DownloadPoliciesVoltaro::GetPolicyFile() {
    KLOG_ENTER();
    const auto [id, date] = GetPolicyInfo();
    if (id == -1) {
        KLOG_WRN("Got an invalid policy id, check if a policy is assigned in console");
        return nullptr;
    }
    if (id == 0) {
        KLOG_WRN("There are not policies assigned for this device");
        RunOneShotAction(DELETE_POLICIES, std::chrono::seconds(0), nullptr);
        return nullptr;
    }
    const std::int32_t storedId = VoltaroDataSource::GetPolicyID();
    const std::int64_t storedDate = VoltaroDataSource::GetPolicyModificationDate();
    if (storedId == id && (storedDate == -1 || storedDate == date)) {
        KLOG_INF("Policy file does not change");
        return nullptr;
    }
    const std::uint32_t status = GetPolicyFileStatusOnServer(static_cast<std::uint32_t>(id));
    if (status == static_cast<std::uint32_t>(Korvel::Common::RemoteFileStatus::NewVersionOnServer)) {
        KLOG_DBG("About to update Policy");
        auto file = std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem)
                        ->DownloadPolicy(static_cast<std::uint32_t>(id));
        if (!file) {
            KLOG_WRN(boost::format("Could not get VOLTARO Policy file. Retrying in %1% seconds") %
                     SECONDS_TO_RETRY_GET_POLICY_FILE.count());
            RunOneShotAction(DOWNLOAD_POLICIES, SECONDS_TO_RETRY_GET_POLICY_FILE, nullptr);
            return nullptr;
        }
        // The inventory of the old policy goes out before the new one replaces it.
        if (storedId != -1) RunMappedActionHere(_actionMapper, SEND_INVENTORY, ActionParameters());
        KLOG_INF("Policy updated");
        KLOG_EXIT();
        return file;
    }
    if (status == static_cast<std::uint32_t>(Korvel::Common::RemoteFileStatus::UpdatingOnServer)) {
        ReScheduleDownloadPolicies();
        KLOG_INF("Policy update not completed, reschedule download policies");
    } else {
        KLOG_DBG("Policy file is up-to-date");
    }
    KLOG_EXIT();
    return nullptr;
}

std::pair<std::int32_t, std::int64_t> DownloadPoliciesVoltaro::GetPolicyInfo() {
    KLOG_ENTER();
    std::pair<std::int32_t, std::int64_t> result{-1, 0};
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = SEND_INVENTORY;
    request.applicationCode = VOLTARO;
    request.guid = GetGuid();
    Korvel::Common::ProcessMessageResponse response;
    const bool answered = std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem)
                              ->SendProcessMessage(request, response);
    const std::string message = response.message.utf8_string();
    if (!answered || response.result != 0) {
        if (message.empty() && response.result == NO_POLICY_RESULT) {
            KLOG_WRN("Response message empty");
            result = {0, 0};
        } else {
            KLOG_ERR("An error has occurred in the connection to the server.");
        }
        return result;
    }
    KLOG_DBG(message);
    try {
        boost::property_tree::ptree tree;
        Korvel::Common::NestingLimit::ReadJson(message, tree);
        // An absent key keeps its default; a present one that is not a number is an error.
        if (const auto id = tree.get_child_optional("policyId"))
            result.first = static_cast<std::int32_t>(id->get_value<std::int64_t>());
        if (const auto date = tree.get_child_optional("updateDate")) result.second = date->get_value<std::int64_t>();
    } catch (const boost::property_tree::ptree_error& error) {
        KLOG_ERR(boost::format("Could not read JSON from server message, %1%") % error.what());
    }
    KLOG_EXIT();
    return result;
}

std::uint32_t DownloadPoliciesVoltaro::GetPolicyFileStatusOnServer(const std::uint32_t& policyId) {
    Korvel::Common::FileVersionInformationRequest request;
    request.type = POLICY_FILE_TYPE;
    request.id = policyId;
    return static_cast<std::uint32_t>(std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem)
                                          ->GetRemoteFileInformationStatus(request));
}

std::string DownloadPoliciesVoltaro::GetGuid() {
    const auto identification = _identificationSystem.lock();
    return identification ? identification->GetGuid() : std::string();
}

void DownloadPoliciesVoltaro::ReScheduleDownloadPolicies() {
    KLOG_ENTER();
    AgentData data(_dataBase, "DATA");
    if (!_configuration || !_configuration->synchronization) {
        KLOG_WRN("Synchronization VOLTARO configuration not set in the Agent profile");
        return;
    }
    auto& schedule = *_configuration->synchronization;
    schedule.startTime =
        std::chrono::floor<std::chrono::seconds>(Korvel::Common::Platform::Clock().Now()) + schedule.period;
    ReplacePeriodicAction(DOWNLOAD_POLICIES, data, &schedule);
    KLOG_EXIT();
}

bool DownloadPoliciesVoltaro::SavePolicyInDatabase(const DownloadFileResponseInfo& response) {
    KLOG_ENTER();
    std::error_code error;
    if (response.path.empty() || !std::filesystem::is_regular_file(response.path, error)) {
        KLOG_ERR("invalid policy file");
        return false;
    }
    std::ifstream file(response.path, std::ios::binary);
    const PolicyInfo policy(file);
    for (const auto& plan : policy.energyPlans) {
        if (plan.schedule.empty()) {
            KLOG_ERR(boost::format(" Review the scheduling configuration of the energy policy %1% ") % plan.name);
            return false;
        }
    }
    if (!VoltaroDataSource::UpdatePolicy(policy)) return false;
    KLOG_INF(boost::format("Saving policy file in database %1%") % policy.id);

    const std::chrono::milliseconds now = NowMilliseconds();
    const std::time_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    if (VoltaroDataSource::GetLastInventoryRequest() == -1) {
        VoltaroDataSource::SetPowerStatusTable(2, static_cast<std::int32_t>(ResetHourTimeT(nowSeconds)));
        VoltaroDataSource::SetDataTable(nowSeconds, VoltaroDataSource::LAST_INVENTORY_REQUEST);
    }
    std::shared_ptr<Korvel::Common::IActionSystem>(_actionSystem)
        ->RunActionAsync(_actionMapper(APPLY_POLICIES, ActionParameters()));

    // The first run falls in the second after the next 10-minute boundary.
    const std::chrono::milliseconds grid = APPLY_PERIOD;
    const std::chrono::milliseconds boundary = now - now % grid + grid;
    const auto firstDelay = std::chrono::floor<std::chrono::seconds>(boundary - now + std::chrono::seconds(1));
    AgentData data(_dataBase, "DATA");
    ReplacePeriodicAction(APPLY_POLICIES, data, APPLY_PERIOD, firstDelay);
    if (VoltaroDataSource::GetPowerStatus() == 1) ReplacePeriodicAction(POWER_TRACKING, data, APPLY_PERIOD, firstDelay);
    AdjStatusDateDBSeeker().DeleteLastAdjStatusChangeDate();
    KLOG_EXIT();
    return true;
}

}  // namespace Korvel::Voltaro
