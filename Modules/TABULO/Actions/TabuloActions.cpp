#include "Modules/TABULO/Actions/TabuloActions.h"

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/ModuleSystem/RemoteTaskDownloader.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/DataAccess/TabuloDataSourceV2.h"

#include <boost/format.hpp>

#include <sstream>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::AgentConfigurationInfo;
using Korvel::Common::AgentData;
using Korvel::Common::TaskResponseInfo;

const std::string TabuloActions::STORED_CONFIGURATION_KEY =
    "TABULO_ACTIONS_LOCAL_" + Korvel::Common::COMMON_PARAMETER_CONFIGURATION;

namespace {

constexpr const char* TABULO_ACTIONS_DATA_TABLE = "DATA";
constexpr const char* LAST_TABULO_INVENTORY_KEY = "TABULO_INVENTORY";

std::int64_t UnixSecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(Korvel::Common::Platform::Clock().Now().time_since_epoch())
        .count();
}

}  // namespace

TabuloActions::TabuloActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                             ActionMap& map)
    : ActionPerformerBase(TABULO, mapper, std::move(dependencies)) {
    KLOG_ENTER();
    _configuration = std::shared_ptr<Korvel::Common::ModuleDependencies>(_moduleDependencies)->configuration.tabulo;
    CreateActionRunner(map, HARDWARE_CHANGES_ACTION, &TabuloActions::OnHardwareChangesDetected, this);
    CreateActionRunner(map, SOFTWARE_CHANGES_ACTION, &TabuloActions::OnSoftwareChangeDetected, this);
    CreateActionRunner(map, SHOW_MESSAGE_ACTION, &TabuloActions::OnShowMessage, this);
    CreateActionRunner(map, PENDING_TASKS_ACTION, &TabuloActions::TabuloGetPendingTasks, this);
    CreateActionRunner(map, PENDING_TASKS_NOTIFICATION, &TabuloActions::TabuloGetPendingTasks, this);
    CreateActionRunner(map, UPDATE_CONFIGURATION_ACTION, &TabuloActions::OnUpdateConfiguration, this);
    CreateActionRunner(map, SCHEDULE_TOTAL_INVENTORY_ACTION, &TabuloActions::OnScheduleTotalInventory, this);
    KLOG_INF("TABULO Service application created");
    KLOG_EXIT();
}

ActionResponse TabuloActions::OnHardwareChangesDetected(ActionParameters& parameters) {
    KLOG_ENTER();
    HandleChangeDetection(parameters, _hardwareChangesMutex, "Hardware");
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse TabuloActions::OnSoftwareChangeDetected(ActionParameters& parameters) {
    KLOG_ENTER();
    HandleChangeDetection(parameters, _softwareChangesMutex, "Software");
    KLOG_EXIT();
    return ActionResponse();
}

void TabuloActions::HandleChangeDetection(ActionParameters& parameters, std::mutex& mutex, const std::string& kind) {
    std::unique_lock lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_ERR(boost::format("%1% changes event already running") % kind);
        return;
    }
    const std::int64_t period = TabuloDataSourceV2::getInventoryChangePeriod();
    const std::int64_t lastInventory = Korvel::Common::V2::DataBase::GetDataTable(LAST_TABULO_INVENTORY_KEY);
    const std::int64_t now = UnixSecondsNow();
    // A clock set back before the last inventory gives no waiting period to measure.
    if (now <= lastInventory) return;
    const std::shared_ptr<Korvel::Common::IActionSystem> actionSystem = _actionSystem.lock();
    if (!actionSystem) return;

    if (now - lastInventory < period) {
        const std::int64_t wait = lastInventory + period + DELAY_TIME.count() - now;
        KLOG_INF(boost::format("TABULO incremental inventory execution will be in %1% seconds") % wait);
        AgentData data(_dataBase, TABULO_ACTIONS_DATA_TABLE);
        // Both kinds defer through the one stored 32023 schedule, replaced by every later change.
        ReplacePeriodicAction(SOFTWARE_CHANGES_ACTION, data, std::chrono::seconds(0), std::chrono::seconds(wait));
    } else if (_actionMapper) {
        actionSystem->RunActionAsync(_actionMapper(INCREMENTAL_INVENTORY_ACTION, parameters));
        KLOG_DBG(boost::format("%1% changes successful, executing TABULO incremental inventory.") % kind);
    }
}

ActionResponse TabuloActions::OnShowMessage(ActionParameters& parameters) {
    KLOG_ENTER();
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    std::unique_lock lock(_showMessageMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, nullptr);
        return ActionResponse();
    }
    static constexpr const char* INVALID = "Invalid Parameters";
    if (!parameters.Exist(Korvel::Common::PARAMETER_NAME)) {
        KLOG_ERR(INVALID);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, INVALID);
        return ActionResponse();
    }
    const wxString message = parameters.Get<wxString>(Korvel::Common::PARAMETER_NAME);
    // The record carries the text as UTF-8, which the user process decodes again: the C library's
    // conversion would depend on the locale the process happens to run with.
    const std::string narrow = message.utf8_string();
    if (narrow.size() > IPC_VALUE_LIMIT) {
        // Longer than the value field of the fixed IPC record: it is never cut or sent.
        KLOG_ERR(boost::format("%1%: the message has %2% bytes, at most %3% fit an IPC message") % INVALID %
                 narrow.size() % IPC_VALUE_LIMIT);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, INVALID);
        return ActionResponse();
    }
    KLOG_DBG(boost::format("trying to send mesage to User %s") % narrow);
    if (_codeMode == Korvel::Common::SERVICE_MODE) {
        const auto communication = std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem);
        const auto sessions = communication->GetUsersList();
        if (sessions.empty()) {
            static constexpr const char* NO_USERS = "No users to send OnShowMessage";
            KLOG_ERR(NO_USERS);
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, NO_USERS);
            return ActionResponse();
        }
        const Korvel::Common::IPCMessage record(0, USER_SHOW_MESSAGE_ACTION, Korvel::Common::PARAMETER_NAME, narrow);
        for (const auto& [sessionId, session] : sessions) {
            KLOG_DBG(boost::format("Sending message to sid %d pid %s") % sessionId % session.userName);
            (void)communication->IPCSendMessage(record, sessionId);
            SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
        }
    }
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse TabuloActions::TabuloGetPendingTasks(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    std::unique_lock lock(_pendingTasksMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_DBG("Get pending task action is already running");
        return ActionResponse();
    }
    const std::string guid = std::shared_ptr<Korvel::Common::IIdentificationSystem>(_identificationSystem)->GetGuid();
    Korvel::Common::RemoteTaskDownloader downloader(
        std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem), TABULO, _actionMapper, guid,
        nullptr);
    const auto schedules = downloader.GetSchedules();
    const auto actionSystem = std::shared_ptr<Korvel::Common::IActionSystem>(_actionSystem);
    for (const auto& schedule : schedules) (void)actionSystem->AddScheduledAction(schedule);
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse TabuloActions::OnUpdateConfiguration(ActionParameters& parameters) {
    KLOG_INF("!");
    if (!parameters.Exist(Korvel::Common::COMMON_PARAMETER_CONFIGURATION)) return ActionResponse();
    std::lock_guard lock(_configurationMutex);
    const auto configuration = parameters.Get<AgentConfigurationInfo>(Korvel::Common::COMMON_PARAMETER_CONFIGURATION);
    KLOG_INF("Applying new configuration to module");
    if (!configuration.tabulo) {
        KLOG_ERR("missing configuration");
        return ActionResponse();
    }
    std::ostringstream text;
    text << *configuration.tabulo;
    _configuration = configuration.tabulo;
    AgentData data(_dataBase, TABULO_ACTIONS_DATA_TABLE);
    if (!data.SetString(STORED_CONFIGURATION_KEY, text.str()))
        KLOG_ERR(boost::format("Unable to store %1%") % STORED_CONFIGURATION_KEY);
    return ActionResponse();
}

ActionResponse TabuloActions::OnScheduleTotalInventory(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    std::unique_lock lock(_totalInventoryMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        RunOneShotAction(TOTAL_INVENTORY_ACTION, std::chrono::seconds(0), nullptr);
    } else {
        KLOG_WRN("Reprograming schedule of tabulo total inventory");
        RunOneShotAction(SCHEDULE_TOTAL_INVENTORY_ACTION, TOTAL_INVENTORY_RETRY, nullptr);
    }
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::Tabulo
