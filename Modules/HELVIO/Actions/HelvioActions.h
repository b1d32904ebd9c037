#pragma once

#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/Entities/Configuration/HelvioConfigurationInfo.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/RemoteMessagingInfo.h"
#include "Base/Common/Entities/ResponseTypes.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Modules/HELVIO/Actions/AuthorizationStateMachine.h"
#include "Modules/HELVIO/Actions/ServerHandler.h"
#include "Modules/HELVIO/Entities/SessionData.h"
#include "Modules/HELVIO/KONTREL/KontrelPortConfigurator.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace Korvel::Helvio {

/// The remote-support module's main action group: remote-control sessions with the console user's
/// consent and the screen-sharing server, the gateway data and the loopback configuration client,
/// and the workstation agent's settings, port and removal.
class HelvioActions : public Korvel::Common::ActionPerformerBase {
public:
    static constexpr unsigned int NEW_SESSION_ACTION = 30000;
    static constexpr unsigned int STOP_SERVER_ACTION = 30001;
    static constexpr unsigned int BLOCK_INPUT_ACTION = 30002;
    static constexpr unsigned int KONTREL_SETTINGS_ACTION = 30004;
    static constexpr unsigned int AUTHORIZATION_TIMEOUT_ACTION = 30053;
    static constexpr unsigned int FINISH_SESSION_ACTION = 30055;
    static constexpr unsigned int INITIALIZE_SERVER_ACTION = 30056;
    static constexpr unsigned int GATEWAYS_ACTION = 30057;
    static constexpr unsigned int CONFIGURATION_CLIENT_ACTION = 30058;
    static constexpr unsigned int KONTREL_INSTALL_ACTION = 30059;
    static constexpr unsigned int KONTREL_RESTART_ACTION = 30060;
    static constexpr unsigned int KONTREL_MESSAGING_ACTION = 30061;
    static constexpr unsigned int KONTREL_CLEAR_ACTION = 30062;
    static constexpr unsigned int KONTREL_LOCAL_PORT_ACTION = 30063;
    static constexpr unsigned int KONTREL_UNINSTALL_ACTION = 30064;
    static constexpr unsigned int CONFIGURATION_UPDATED_ACTION = 32011;
    /// The consent request to a user process, and its answer.
    static constexpr unsigned int AUTHORIZATION_REQUEST_ACTION = 32017;
    static constexpr unsigned int AUTHORIZATION_RESPONSE_ACTION = 32018;
    /// The core's tray-icon action.
    static constexpr unsigned int TRAY_ICON_ACTION = 32028;

    static constexpr const char* SESSION_TOKEN_PARAMETER = "SessionToken";
    static constexpr const char* USERNAME_PARAMETER = "UserName";
    static constexpr const char* AUTHORIZE_PARAMETER = "Authorize";
    static constexpr const char* AGENT_SESSION_CODE = "AgentSessionCode";
    static constexpr const char* SERVICE_SESSION_CODE = "ServiceSessionCode";
    static constexpr const char* GATEWAY_POSITION = "GatewayPosition";
    static constexpr const char* IPC_USERNAME_PARAMETER = "UserName";
    static constexpr const char* AUTHORIZATION_RESPONSE_PARAMETER = "authorizationResponse";
    static constexpr const char* BLOCK_USER_INPUT_PARAMETER = "BlockUserInput";
    /// The loopback port in the module's name/value table.
    static constexpr const char* HTTP_PORT_NAME = "HELVIO_HTTP_PORT";
    static constexpr std::uint16_t DEFAULT_CONFIGURATION_PORT = 9531;
    /// Attempts of 30058 to find the port, in the module's lifetime.
    static constexpr std::uint8_t MAX_PORT_RETRIES = 10;
    /// Gateway-list retries after a failed or not-ready refresh.
    static constexpr std::uint8_t MAX_GATEWAY_RETRIES = 3;
    static constexpr std::chrono::seconds AUTHORIZATION_TIMEOUT{35};
    static constexpr std::chrono::seconds FINISH_DELAY{3};
    static constexpr std::chrono::seconds CONFIGURATION_CLIENT_DELAY{5};
    static constexpr std::chrono::minutes GATEWAY_RETRY_DELAY{5};
    /// The loopback configuration message of an accepted session with a gateway.
    static constexpr std::int64_t OUTGOING_CONNECTION_CODE = 3102;

    /// Registers its handlers in the module's table; `localApiPort` is the workstation agent's.
    HelvioActions(std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, const ActionMapper& mapper,
                  ActionMap& map, int localApiPort = KontrelPortConfigurator::DEFAULT_PORT);
    ~HelvioActions() override;

    // Sessions.
    Korvel::Common::ActionResponse OnNewRemoteControlRequest(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnProcessAuthorization(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnTimeOutAuthorization(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnFinishRemoteControlRequest(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnStopRcServer(Korvel::Common::ActionParameters& parameters);
    // Screen-sharing server.
    Korvel::Common::ActionResponse OnInitalizeRemoteControlServer(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnBlockUserInput(Korvel::Common::ActionParameters& parameters);
    // Gateways and the loopback configuration client.
    Korvel::Common::ActionResponse OnGetGateways(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnStartHelvioConfigurationClient(Korvel::Common::ActionParameters& parameters);
    // Workstation agent.
    Korvel::Common::ActionResponse GetProcessMessageInfo(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnInstallAgentKontrel(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnRestartKontrelAgent(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnUpdateKontrelAgent(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnClearKontrelSettings(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnConfigureKontrelLocalPort(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnUninstallKontrel(Korvel::Common::ActionParameters& parameters);
    Korvel::Common::ActionResponse OnConfigurationUpdated(Korvel::Common::ActionParameters& parameters);

    /// The download URL cut after its first path segment when it has more, without query or fragment.
    static std::string BuildEnrollmentUrl(const std::string& url);
    /// The retry delay of 30061 in minutes (an integer of another kind counts as absent).
    static constexpr const char* MESSAGING_RETRY_PARAMETER = "KONTREL_MESSAGING_RETRY_TIME";

    /// The state of the current session's machine; none when no session is kept.
    std::optional<AuthorizationStateMachine::State> SessionState();
    /// Whether a screen-sharing handler exists.
    bool HasServerHandler();

private:
    void CreateSessionData(Korvel::Common::ActionParameters& parameters, SessionData& session);
    void CreateStateMachine(SessionData&& session);
    void ProcessSessionRequiresAuthorization(Korvel::Common::ActionParameters& parameters);
    bool SendAuthorizationIpcMessage();
    void OnAuthorizationFsmStartRemoteControlCallback();
    void OnAuthorizationFsmResponseCallback(const Korvel::Common::ResponseTypes& value);
    void OnAuthorizationFsmFinishCallback();
    Korvel::Common::ProcessMessageRequest CreateRequestFromFsmResult();
    std::string CreateMessageRequestFromFsmResult();
    void UpdateTrayIconStatus(bool show);
    void SendOutgoingConnectionAction();
    /// Stops a machine that reached Exit (after its event was processed), and discards the session
    /// at once when its end could not be scheduled.
    void StopFinishedMachine();
    /// The consent wait ends unanswered: the session reports response 2.
    void TimeOutSession();
    /// Stores a one-shot schedule of the code at now + delay with these parameters; false (logged)
    /// when it was not stored or the action system is gone.
    bool ScheduleOneShotAction(unsigned int code, std::chrono::seconds delay,
                               const Korvel::Common::ActionParameters& parameters = {});
    void PrepareServer();
    void ScheduleKontrelMessagingRetry(Korvel::Common::ActionParameters& parameters);
    void RetryGateways(const char* retryText);
    std::string AgentGuid() const;

    std::unique_ptr<AuthorizationStateMachine> _fsm;
    /// The session lock: guards the machine, the handler and the sessions asked for consent.
    std::mutex _sessionMutex;
    std::mutex _portMutex;
    std::unique_ptr<ServerHandler> _serverHandler;
    std::atomic<std::uint8_t> _portRetries{0};
    std::atomic<std::uint8_t> _gatewayRetries{0};
    std::optional<Korvel::Common::CommunicationsInfo> _communications;
    std::mutex _installMutex;
    std::mutex _messagingMutex;
    /// An enrolment answer not yet accepted by the workstation agent.
    std::optional<Korvel::Common::RemoteMessagingInfo> _remoteMessaging;
    KontrelPortConfigurator _portConfigurator;
    std::optional<Korvel::Common::HelvioConfigurationInfo> _helvioConfiguration;
    std::mutex _configurationMutex;
    /// The IPC sessions the current session's consent request went to.
    std::set<std::uint64_t> _askedSessions;
    /// The session's end (30055) could not be scheduled: the session is discarded once its event ends.
    bool _discardSession = false;
};

}  // namespace Korvel::Helvio
