#include "CORE/Actions/Service/ServiceActions.h"

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/Business/UpdateManager.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace Korvel::CORE {

using namespace std::chrono_literals;
using Common::ActionParameters;
using Common::ActionResponse;

namespace {

/// The name/value table that keeps the ids of the plan's schedules.
constexpr const char* PLAN_TABLE = "DATA";

constexpr std::chrono::seconds PERIOD_UPLOAD_FILES = 3min;
constexpr std::chrono::seconds PERIOD_UPDATE_AGENT = 12h;
constexpr std::chrono::seconds PERIOD_CHECK_USER_SESSIONS_AT_START = 360s;
constexpr std::chrono::seconds PERIOD_CHECK_USER_SESSIONS = 15s;
constexpr std::chrono::seconds PERIOD_KEEP_DOWNLOADED_FILES = 24h;
constexpr std::chrono::seconds PERIOD_CHECK_REMOVE_INVENTORIES = 5h;
constexpr std::chrono::seconds PERIOD_UPDATE_AGENT_CORE_TASKS = 1h;
constexpr std::chrono::seconds PERIOD_CHECK_ROUTING_URL = 24h;
constexpr std::chrono::seconds PERIOD_CHECK_CONSERVER_SITE = 1h;
constexpr std::chrono::seconds PERIOD_MESSAGING_CONFIGURATION = 6h;
constexpr std::chrono::seconds PERIOD_DISCONNECTION_WEBSOCKET = 10min;
constexpr std::chrono::seconds FIRST_RUN_SOON = 3s;

std::unique_ptr<IUpdateManager> MakeUpdateManager(std::weak_ptr<Common::ICommunicationSystem> communication,
                                                  std::uint32_t profileId, std::string serverAddress) {
    return std::make_unique<UpdateManager>(std::move(communication), profileId, std::move(serverAddress));
}

}  // namespace

ServiceActions::ServiceActions(std::weak_ptr<Common::ModuleDependencies> dependencies,
                               std::shared_ptr<ICoreCommunicationSystem> communicationSystem, ActionMap& map,
                               const ActionMapper& mapper, std::weak_ptr<IConfigurationManager> configurationManager,
                               UpdateManagerFactory updateManagers)
    : CoreActionsBase(std::move(dependencies), communicationSystem, mapper, std::move(configurationManager)),
      _uploadWait(UPLOAD_WAIT_STEP, UPLOAD_WAIT_MAXIMUM),
      _updateManagers(updateManagers ? std::move(updateManagers) : UpdateManagerFactory(MakeUpdateManager)) {
    KLOG_ENTER();
    if (!communicationSystem) throw std::invalid_argument("the service actions need the communication system");
    CreateActionRunner(map, UPDATE_TRAY_ICON, &ServiceActions::OnUpdateTrayIconStatus, this);
    CreateActionRunner(map, SEND_FILES, &ServiceActions::SendFiles, this);
    CreateActionRunner(map, DELETE_OLD_INVENTORIES, &ServiceActions::OnDeleteOldInventories, this);
    CreateActionRunner(map, SEND_MESSAGES_IN_QUEUE, &ServiceActions::OnSendMessagesInQueue, this);
    CreateActionRunner(map, UPDATE_AGENT, &ServiceActions::OnUpdateAgent, this);
    CreateActionRunner(map, BROADCAST, &ServiceActions::BroadCastAction, this);
    CreateActionRunner(map, UPDATE_AGENT_NOW, &ServiceActions::OnUpdateAgent, this);
    CreateActionRunner(map, CORE_ON_INIT, &ServiceActions::COREOnInit, this);
    CreateActionRunner(map, SEND_FILES_NOW, &ServiceActions::SendFiles, this);
    CreateActionRunner(map, DOWNLOAD_PENDING_TASKS_NOW, &ServiceActions::DownloadPendingTask, this);
    CreateActionRunner(map, GUID_CHANGED, &ServiceActions::OnGuidChanged, this);
    CreateActionRunner(map, REGISTER_NOW, &ServiceActions::OnRegisterNow, this);
    CreateActionRunner(map, DOWNLOAD_PENDING_TASKS, &ServiceActions::DownloadPendingTask, this);
    CreateActionRunner(map, UPLOAD_CORE_ACTIONS, &ServiceActions::UploadCoreActions, this);
    CreateActionRunner(map, CHECK_ROUTING_URL, &ServiceActions::OnCheckRoutingUrl, this);
    CreateActionRunner(map, CHECK_REMOTE_MESSAGING, &ServiceActions::CheckRemoteMessagingSite, this);
    CreateActionRunner(map, CHECK_CONSERVER_SITE, &ServiceActions::OnCheckConserverSite, this);
    CreateActionRunner(map, START_WEBSOCKET, &ServiceActions::OnStartWebSocketClient, this);
    CreateActionRunner(map, DISCONNECT_WEBSOCKET, &ServiceActions::OnDisconnectWebSocket, this);
    CreateActionRunner(map, SEND_AGENT_LOGS, &ServiceActions::OnSendAgentLogs, this);
    CreateActionRunner(map, SEND_KONTREL_LOGS, &ServiceActions::OnSendKontrelLogs, this);

    communicationSystem->RegisterCallback(std::function<void()>([this] { OnNewSendAsyncProcessMessage(); }));
    communicationSystem->RegisterCallback(
        std::function<void(const ActionParameters&, const Common::TaskRequest::TaskScheduleType&, ProductCodes,
                           unsigned int)>(
            [this](const ActionParameters& parameters, const Common::TaskRequest::TaskScheduleType& schedule,
                   ProductCodes productCode,
                   unsigned int actionCode) { OnNewNotifyTask(parameters, schedule, productCode, actionCode); }));
    communicationSystem->RegisterCallback(std::function<void(const ActionParameters&, Common::AgentInstallerCodes)>(
        [this](const ActionParameters& parameters, Common::AgentInstallerCodes code) {
            OnNewAgentInstaller(parameters, code);
        }));
    KLOG_EXIT();
}

ServiceActions::~ServiceActions() {
    // The facade outlives the groups: what it calls from now on must not reach this object.
    _coreCommunicationSystem->RegisterCallback(std::function<void()>([] {}));
    _coreCommunicationSystem->RegisterCallback(
        std::function<void(const ActionParameters&, const Common::TaskRequest::TaskScheduleType&, ProductCodes,
                           unsigned int)>(
            [](const ActionParameters&, const Common::TaskRequest::TaskScheduleType&, ProductCodes, unsigned int) {}));
    _coreCommunicationSystem->RegisterCallback(
        std::function<void(const ActionParameters&, Common::AgentInstallerCodes)>(
            [](const ActionParameters&, Common::AgentInstallerCodes) {}));
    KLOG_EXIT();
}

Common::AgentConfigurationInfo ServiceActions::Configuration() const {
    std::lock_guard lock(_configurationMutex);
    return _configuration;
}

std::vector<ServiceActions::PlannedAction> ServiceActions::StartPlan(std::chrono::minutes configurationPeriod) {
    return {
        {SEND_FILES, PERIOD_UPLOAD_FILES, FIRST_RUN_SOON},
        {SEND_MESSAGES_IN_QUEUE, PERIOD_UPLOAD_FILES, FIRST_RUN_SOON},
        {UPDATE_AGENT, PERIOD_UPDATE_AGENT, 1h},
        {CHECK_USER_SESSIONS, PERIOD_CHECK_USER_SESSIONS_AT_START, FIRST_RUN_SOON},
        {UPDATE_CONFIGURATION, configurationPeriod, FIRST_RUN_SOON},
        {DELETE_OLD_DOWNLOADS, PERIOD_KEEP_DOWNLOADED_FILES, FIRST_RUN_SOON},
        {DELETE_OLD_INVENTORIES, PERIOD_CHECK_REMOVE_INVENTORIES, FIRST_RUN_SOON},
        {DOWNLOAD_PENDING_TASKS, PERIOD_UPDATE_AGENT_CORE_TASKS, FIRST_RUN_SOON},
        {CHECK_ROUTING_URL, PERIOD_CHECK_ROUTING_URL, PERIOD_CHECK_ROUTING_URL},
        {CHECK_CONSERVER_SITE, PERIOD_CHECK_CONSERVER_SITE, PERIOD_CHECK_CONSERVER_SITE},
        {CHECK_REMOTE_MESSAGING, PERIOD_MESSAGING_CONFIGURATION, PERIOD_MESSAGING_CONFIGURATION},
        {DISCONNECT_WEBSOCKET, PERIOD_DISCONNECTION_WEBSOCKET, FIRST_RUN_SOON},
    };
}

std::vector<ServiceActions::PlannedAction> ServiceActions::ReinstalledPlan(std::chrono::minutes configurationPeriod) {
    return {
        {SEND_FILES, PERIOD_UPLOAD_FILES, FIRST_RUN_SOON},
        {SEND_MESSAGES_IN_QUEUE, PERIOD_UPLOAD_FILES, FIRST_RUN_SOON},
        {UPDATE_AGENT, PERIOD_UPDATE_AGENT, 1h},
        {CHECK_USER_SESSIONS, PERIOD_CHECK_USER_SESSIONS, FIRST_RUN_SOON},
        {UPDATE_CONFIGURATION, configurationPeriod, FIRST_RUN_SOON},
        {DELETE_OLD_DOWNLOADS, PERIOD_KEEP_DOWNLOADED_FILES, FIRST_RUN_SOON},
        {DOWNLOAD_PENDING_TASKS, PERIOD_UPDATE_AGENT_CORE_TASKS, FIRST_RUN_SOON},
        {CHECK_REMOTE_MESSAGING, PERIOD_MESSAGING_CONFIGURATION, PERIOD_MESSAGING_CONFIGURATION},
        {DISCONNECT_WEBSOCKET, PERIOD_DISCONNECTION_WEBSOCKET, PERIOD_DISCONNECTION_WEBSOCKET},
    };
}

void ServiceActions::ReplacePlan(const std::vector<PlannedAction>& plan, Common::AgentData& data) {
    for (const auto& planned : plan)
        ReplacePeriodicAction(planned.actionCode, data, planned.period, planned.firstDelay);
}

ActionResponse ServiceActions::COREOnInit(ActionParameters&) {
    KLOG_ENTER();
    Common::AgentData data(_dataBase, PLAN_TABLE);
    RunOneShotAction(USER_SESSIONS_CHANGED, 0s, nullptr);
    RunOneShotAction(UPDATE_TRAY_ICON, 30s, nullptr);
    RunOneShotAction(CHECK_USER_SESSIONS, 15s, nullptr);
    ReplacePlan(StartPlan(Configuration().communication.configurationPeriod), data);
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse ServiceActions::UploadCoreActions(ActionParameters&) {
    KLOG_ENTER();
    Common::AgentData data(_dataBase, PLAN_TABLE);
    ReplacePlan(ReinstalledPlan(Configuration().communication.configurationPeriod), data);
    KLOG_EXIT();
    return ActionResponse();
}

void ServiceActions::OnNewSendAsyncProcessMessage() {
    KLOG_ENTER();
    KLOG_DBG(">> action added");
    const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
    actionSystem->RunActionAsync(_actionMapper(SEND_MESSAGES_IN_QUEUE, ActionParameters()));
    KLOG_EXIT();
}

void ServiceActions::OnNewNotifyTask(const ActionParameters& parameters,
                                     const Common::TaskRequest::TaskScheduleType& schedule, ProductCodes productCode,
                                     unsigned int actionCode) {
    KLOG_ENTER();
    std::weak_ptr<Common::IModule> target;
    if (productCode == AGENT) {
        KLOG_DBG("About to notify CORE task");
        target = _coreModule;
    } else if (auto validator = ModuleValidator(); validator && validator->IsModuleValid(productCode)) {
        target = validator->GetValidModule(productCode);
    }
    if (!target.expired()) {
        const std::shared_ptr<Common::IModule> module(target);
        const Common::ModuleAction action = module->GetAction(actionCode, parameters);
        const std::int64_t expiration =
            schedule.date ? std::chrono::duration_cast<std::chrono::seconds>(schedule.delay).count() : 0;
        const Common::ActionTimePoint due = schedule.date ? *schedule.date : Now();
        const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
        actionSystem->AddScheduledAction(Common::Schedule(action, due, expiration, 0));
    }
    KLOG_EXIT();
}

void ServiceActions::OnNewAgentInstaller(const ActionParameters& parameters,
                                         Common::AgentInstallerCodes installerCode) {
    KLOG_ENTER();
    if (installerCode == Common::AGENT_INSTALLER_UPDATE_NOW) {
        KLOG_DBG("Agent Installer UpdateNow requested");
        const std::shared_ptr<Common::IModule> core(_coreModule);
        const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
        actionSystem->RunActionAsync(core->GetAction(UPDATE_AGENT_NOW, parameters));
    } else {
        KLOG_DBG("Agent Installer undefined code requested");
    }
    KLOG_EXIT();
}

}  // namespace Korvel::CORE
