// The handlers of the module's plan: configuration, schedules, policy application and removal,
// pending tasks, inventory and synchronization. Nothing binds them on this platform.
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/InventoryRebootTiming.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Entities/Configuration/InventoryTiming.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Base/Common/ModuleSystem/RemoteTaskDownloader.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Modules/VOLTARO/Inventory/InventoryVoltaro.h"
#include "Modules/VOLTARO/RunMappedAction.h"
#include "Modules/VOLTARO/VoltaroModule.h"

namespace Korvel::Voltaro {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::AgentConfigurationInfo;
using Korvel::Common::AgentData;
using V2::VoltaroDataSource;

namespace {

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Korvel::Common::Platform::Clock().Now().time_since_epoch())
        .count();
}

}  // namespace

ActionResponse VoltaroModule::OnInit(ActionParameters&) {
    KLOG_ENTER();
    return {};
}

ActionResponse VoltaroModule::OnNewConfiguration(ActionParameters& parameters) {
    KLOG_ENTER();
    if (!parameters.Exist(Korvel::Common::COMMON_PARAMETER_CONFIGURATION)) {
        KLOG_DET("There is not new configuration");
        KLOG_INF("<<");
        return {};
    }
    const auto configuration = parameters.Get<AgentConfigurationInfo>(Korvel::Common::COMMON_PARAMETER_CONFIGURATION);
    if (!configuration.voltaro) {
        KLOG_ERR("Missing VOLTARO configuration");
    } else {
        _configuration = configuration.voltaro;
        OnInit(parameters);
    }
    KLOG_EXIT();
    return {};
}

void VoltaroModule::CreateSchedules() {
    KLOG_ENTER();
    AgentData data(_dataBase, "DATA");
    if (!_configuration || !_configuration->synchronization) {
        KLOG_WRN("Synchronization VOLTARO configuration not set in the Agent profile");
    } else {
        auto& schedule = *_configuration->synchronization;
        schedule.startTime = std::chrono::floor<std::chrono::seconds>(Korvel::Common::Platform::Clock().Now());
        ReplacePeriodicAction(DOWNLOAD_POLICIES, data, &schedule);
    }
    if (!_configuration || !_configuration->inventory) {
        KLOG_WRN("Send inventory VOLTARO configuration not set in the Agent profile");
    } else {
        auto& schedule = *_configuration->inventory;
        const auto next = CheckInventoryNextExecutionReboot("VOLTARO_INVENTORY", schedule);
        if (next != std::chrono::system_clock::time_point{}) {
            schedule.startTime = std::chrono::floor<std::chrono::seconds>(next);
            ReplacePeriodicAction(SEND_INVENTORY, data, &schedule);
        } else {
            const auto configured = CheckInventoryNextExecutionInit(schedule);
            ReplacePeriodicAction(SEND_INVENTORY, data, configured ? &*configured : nullptr);
        }
    }
    KLOG_EXIT();
}

ActionResponse VoltaroModule::ApplyPolicies(ActionParameters& parameters) {
    KLOG_ENTER();
    std::unique_lock lock(_policyMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_INF("Alredy runing apply Policy");
        return {};
    }
    if (!_initialized.load()) return {};
    if (VoltaroDataSource::GetPolicyID() == -1) return {};
    KLOG_INF("Apply VOLTARO policies");

    const auto programs = VoltaroDataSource::GetForbiddenProgramPolicy();
    if (!programs.applications.empty()) {
        if (!_forbiddenProgramsActions) {
            _forbiddenProgramsActions = std::make_unique<ForbiddenProgramsActions>(_communicationSystem);
            _forbiddenProgramsActions->StartChecker();
        }
        _forbiddenProgramsActions->CreateRegex(programs.applications);
        _forbiddenProgramsActions->SetMessage(programs.message);
    } else if (_forbiddenProgramsActions) {
        _forbiddenProgramsActions->StopChecker();
        _forbiddenProgramsActions.reset();
    }

    const unsigned int plan = VoltaroDataSource::GetPowerStatus() == 1 ? POWER_PLAN_ACTION : ECONOMIC_PLAN_ACTION;
    std::shared_ptr<Korvel::Common::IActionSystem>(_actionSystem)->RunActionAsync(GetAction(plan, parameters));

    const std::int32_t usb = VoltaroDataSource::GetUsbStatus();
    if (usb == -1) {
        if (_usbMonitor) _usbMonitor->StopMonitor();
    } else {
        _usbMonitor = std::make_unique<UsbMonitor>(usb != 0);
        _usbTrack.StartUsbTrack();
    }
    KLOG_EXIT();
    return {};
}

ActionResponse VoltaroModule::GetPendingTasks(ActionParameters&) {
    KLOG_ENTER();
    std::unique_lock lock(_pendingTaskMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_DBG("Get pending task action is already running");
        return {};
    }
    const auto identification = _identificationSystem.lock();
    const std::string guid = identification ? identification->GetGuid() : std::string();
    Korvel::Common::RemoteTaskDownloader downloader(
        std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem), VOLTARO, _actionMapper, guid,
        nullptr);
    const auto actionSystem = std::shared_ptr<Korvel::Common::IActionSystem>(_actionSystem);
    for (const auto& schedule : downloader.GetSchedules()) actionSystem->AddScheduledAction(schedule);
    KLOG_EXIT();
    return {};
}

ActionResponse VoltaroModule::DeletePolicies(ActionParameters& parameters) {
    KLOG_ENTER();
    std::unique_lock lock(_policyMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_WRN("The policy is being applied or deleted and will be attempted again in two minutes.");
        AgentData data(_dataBase, "DATA");
        ReplacePeriodicAction(DELETE_POLICIES, data, std::chrono::seconds(0), DELETE_RETRY_DELAY);
        return {};
    }
    if (VoltaroDataSource::GetPolicyID() == -1) {
        KLOG_EXIT();
        return {};
    }
    AgentData data(_dataBase, "DATA");
    _usbTrack.StopUsbTrack();
    for (const unsigned int code : {POWER_PLAN_ACTION, POWER_TRACKING, APPLY_POLICIES}) DeleteAction(code, data);

    if (NowSeconds() - VoltaroDataSource::GetLastInventoryRequest() < ONE_HOUR_SECONDS)
        KLOG_INF("There are less than one hour of information, it is not possible to generate an inventory");
    else
        RunMappedActionHere(_actionMapper, SEND_INVENTORY, parameters);

    if (_usbMonitor) _usbMonitor->StopMonitor();
    KLOG_INF("Stop device restrictions");
    _forbiddenProgramsActions.reset();
    KLOG_INF("Stop software restrictions");
    RunMappedActionHere(_actionMapper, ECONOMIC_PLAN_ACTION, parameters);
    KLOG_INF("Assign economic power plan");
    KLOG_INF("Policy delete");

    for (const char* table : {"VOLTARO_TRACK_FORBIDDEN_PROGRAMS", "VOLTARO_TRACK_USB", "VOLTARO_FORBIDDEN_PROGRAMS",
                              "VOLTARO_SCHEDULE_PLAN", "VOLTARO_POWER_PLAN", "VOLTARO_POWER_POLICY", "VOLTARO_DATA"})
        Korvel::Common::V2::DataBase::ClearTable(table);
    KLOG_DBG("VOLTARO Policy delete - clean VOLTARO tables");
    if (_policyDownloader) _policyDownloader->ReScheduleDownloadPolicies();
    KLOG_EXIT();
    return {};
}

ActionResponse VoltaroModule::SendInventory(ActionParameters& parameters) {
    KLOG_ENTER();
    if (!_initialized.load()) {
        KLOG_EXIT();
        return {};
    }
    const std::int64_t now = NowSeconds();
    if (now - VoltaroDataSource::GetLastInventoryRequest() < ONE_HOUR_SECONDS) {
        KLOG_INF("There are less than one hour of information, it is not possible to generate an inventory");
        return {};
    }
    if (VoltaroDataSource::GetPolicyID() == -1) {
        KLOG_INF("Not policy in device, it is not possible send inventory");
        return {};
    }
    KLOG_INF("VOLTARO Inventory start");
    RunMappedActionHere(_actionMapper, POWER_TRACKING, parameters);
    VoltaroDataSource::SetPowerStatusTable(2, static_cast<std::int32_t>(now));

    InventoryVoltaro inventory(_identificationSystem);
    if (inventory.GenerateInventoryFile()) {
        KLOG_INF("VOLTARO Inventory Finished");
        RiseNewFileOnOutbox();
        SendStatusForProgrammedTask(parameters, Korvel::Common::TaskResponseInfo::SUCCESS, nullptr);
        const auto latest = VoltaroDataSource::GetLastStatusPowerTrack();
        for (const char* table : {"VOLTARO_POWER_STATUS", "VOLTARO_TRACK_FORBIDDEN_PROGRAMS", "VOLTARO_TRACK_USB"})
            Korvel::Common::V2::DataBase::ClearTable(table);
        VoltaroDataSource::SetDataTable(NowSeconds(), VoltaroDataSource::LAST_INVENTORY_REQUEST);
        if (latest) VoltaroDataSource::SetPowerStatusTable(latest->status, static_cast<std::int32_t>(latest->date));
    } else if (VoltaroDataSource::GetPolicyID() != -1) {
        KLOG_INF("VOLTARO Inventory fail - try again in 5 minutes ");
        // A one-shot schedule rather than a five-minute sleep on a pool worker.
        RunOneShotAction(SEND_INVENTORY, INVENTORY_RETRY_DELAY, &parameters);
    }
    KLOG_EXIT();
    return {};
}

ActionResponse VoltaroModule::DownloadPolicies(ActionParameters&) {
    KLOG_ENTER();
    if (_initialized.load() && _policyDownloader) _policyDownloader->DownloadPolicies();
    KLOG_EXIT();
    return {};
}

}  // namespace Korvel::Voltaro
