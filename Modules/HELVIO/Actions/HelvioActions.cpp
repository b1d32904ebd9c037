#include "Modules/HELVIO/Actions/HelvioActions.h"

#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Mac/VerifyAgent.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/HELVIO/Actions/ActionParameterText.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"
#include "Modules/HELVIO/KONTREL/KontrelAgentUninstaller.h"

#include <boost/format.hpp>

namespace Korvel::Helvio {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::TaskResponseInfo;

HelvioActions::HelvioActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                             ActionMap& map, int localApiPort)
    : ActionPerformerBase(HELVIO, mapper, dependencies), _portConfigurator(localApiPort) {
    KLOG_ENTER();
    {
        const auto locked = std::shared_ptr<Korvel::Common::ModuleDependencies>(dependencies);
        _communications = locked->configuration.communication;
        _helvioConfiguration = locked->configuration.helvio;
    }
    CreateActionRunner(map, NEW_SESSION_ACTION, &HelvioActions::OnNewRemoteControlRequest, this);
    CreateActionRunner(map, STOP_SERVER_ACTION, &HelvioActions::OnStopRcServer, this);
    CreateActionRunner(map, BLOCK_INPUT_ACTION, &HelvioActions::OnBlockUserInput, this);
    CreateActionRunner(map, KONTREL_SETTINGS_ACTION, &HelvioActions::GetProcessMessageInfo, this);
    CreateActionRunner(map, AUTHORIZATION_TIMEOUT_ACTION, &HelvioActions::OnTimeOutAuthorization, this);
    CreateActionRunner(map, FINISH_SESSION_ACTION, &HelvioActions::OnFinishRemoteControlRequest, this);
    CreateActionRunner(map, INITIALIZE_SERVER_ACTION, &HelvioActions::OnInitalizeRemoteControlServer, this);
    CreateActionRunner(map, GATEWAYS_ACTION, &HelvioActions::OnGetGateways, this);
    CreateActionRunner(map, CONFIGURATION_CLIENT_ACTION, &HelvioActions::OnStartHelvioConfigurationClient, this);
    CreateActionRunner(map, KONTREL_INSTALL_ACTION, &HelvioActions::OnInstallAgentKontrel, this);
    CreateActionRunner(map, KONTREL_RESTART_ACTION, &HelvioActions::OnRestartKontrelAgent, this);
    CreateActionRunner(map, KONTREL_MESSAGING_ACTION, &HelvioActions::OnUpdateKontrelAgent, this);
    CreateActionRunner(map, KONTREL_CLEAR_ACTION, &HelvioActions::OnClearKontrelSettings, this);
    CreateActionRunner(map, KONTREL_LOCAL_PORT_ACTION, &HelvioActions::OnConfigureKontrelLocalPort, this);
    CreateActionRunner(map, KONTREL_UNINSTALL_ACTION, &HelvioActions::OnUninstallKontrel, this);
    CreateActionRunner(map, CONFIGURATION_UPDATED_ACTION, &HelvioActions::OnConfigurationUpdated, this);
    CreateActionRunner(map, AUTHORIZATION_RESPONSE_ACTION, &HelvioActions::OnProcessAuthorization, this);
    KLOG_INF("HELVIO Service application created");
    KLOG_EXIT();
}

HelvioActions::~HelvioActions() {
    KLOG_ENTER();
    std::lock_guard lock(_sessionMutex);
    _fsm.reset();
    _serverHandler.reset();
    KLOG_EXIT();
}

std::optional<AuthorizationStateMachine::State> HelvioActions::SessionState() {
    std::lock_guard lock(_sessionMutex);
    if (!_fsm) return std::nullopt;
    return _fsm->CurrentState();
}

bool HelvioActions::HasServerHandler() {
    std::lock_guard lock(_sessionMutex);
    return _serverHandler != nullptr;
}

bool HelvioActions::ScheduleOneShotAction(unsigned int code, std::chrono::seconds delay,
                                          const ActionParameters& parameters) {
    std::uint32_t id = 0;
    try {
        const auto action = _actionMapper(code, parameters);
        if (const auto actionSystem = _actionSystem.lock())
            id = actionSystem->AddScheduledAction(Korvel::Common::Schedule(action, Now() + delay, 0, 0));
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Scheduling action %1% failed: %2%") % code % error.what());
    }
    // Id 0: the schedule was not stored (a database failure, or stored schedules not loaded yet).
    if (id == 0) KLOG_ERR(boost::format("The one-shot schedule of action %1% was not stored") % code);
    return id != 0;
}

std::string HelvioActions::AgentGuid() const {
    const auto identification = _identificationSystem.lock();
    return identification ? identification->GetGuid() : std::string();
}

ActionResponse HelvioActions::OnStopRcServer(ActionParameters& /*parameters*/) {
    KLOG_INF("Stopping remote control session");
    UpdateTrayIconStatus(false);
    // The last session's password must not stay valid once the server ends the session.
    std::lock_guard lock(_sessionMutex);
    if (_serverHandler && !_serverHandler->Stop()) KLOG_WRN("Unable to close the screen-sharing server");
    return ActionResponse();
}

void HelvioActions::PrepareServer() {
    // The new handler activates the server and sets a fresh password first; the old one's
    // destruction then restarts the server once more, so the restart follows the password change.
    auto fresh = std::make_unique<ServerHandler>();
    _serverHandler = std::move(fresh);
    KLOG_INF("HELVIO Service application ready to take control");
    (void)HelvioDataSourceV2::DeleteDataValue(HTTP_PORT_NAME);
    RunOneShotAction(CONFIGURATION_CLIENT_ACTION, CONFIGURATION_CLIENT_DELAY, nullptr);
}

ActionResponse HelvioActions::OnInitalizeRemoteControlServer(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    std::lock_guard lock(_sessionMutex);
    PrepareServer();
    return ActionResponse();
}

ActionResponse HelvioActions::OnBlockUserInput(ActionParameters& parameters) {
    KLOG_ENTER();
    std::lock_guard lock(_sessionMutex);
    if (_serverHandler && parameters.Exist(BLOCK_USER_INPUT_PARAMETER)) {
        const auto requested = ParameterText(parameters, BLOCK_USER_INPUT_PARAMETER);
        (void)_serverHandler->SetUserInputBlock(requested == "1" || requested == "true");
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    } else {
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED,
                                    "Invalid parameters or server handler not available");
    }
    return ActionResponse();
}

ActionResponse HelvioActions::OnConfigurationUpdated(ActionParameters& parameters) {
    if (!parameters.Exist(Korvel::Common::COMMON_PARAMETER_CONFIGURATION)) {
        KLOG_DET("There is not new configuration");
        return ActionResponse();
    }
    const auto configuration =
        parameters.Get<Korvel::Common::AgentConfigurationInfo>(Korvel::Common::COMMON_PARAMETER_CONFIGURATION);
    {
        std::lock_guard lock(_configurationMutex);
        _helvioConfiguration = configuration.helvio;
    }
    RunOneShotAction(KONTREL_LOCAL_PORT_ACTION, std::chrono::seconds(5), nullptr);
    return ActionResponse();
}

ActionResponse HelvioActions::OnConfigureKontrelLocalPort(ActionParameters& /*parameters*/) {
    std::unique_lock portLock(_portMutex, std::try_to_lock);
    if (!portLock.owns_lock()) {
        KLOG_WRN("KONTREL Already configuring local port. Returning...");
        return ActionResponse();
    }
    std::lock_guard lock(_configurationMutex);
    if (!_helvioConfiguration) {
        KLOG_WRN("No HELVIO Profile settings. Unable to set KONTREL local port");
        return ActionResponse();
    }
    KLOG_INF("Setting KONTREL local port");
    _portConfigurator.Configure(_helvioConfiguration->portKontrel);
    return ActionResponse();
}

ActionResponse HelvioActions::OnUninstallKontrel(ActionParameters& /*parameters*/) {
    KLOG_INF("About to uninstall KONTREL Agent");
    KontrelAgentUninstaller::UninstallKontrelAgent();
    return ActionResponse();
}

}  // namespace Korvel::Helvio
