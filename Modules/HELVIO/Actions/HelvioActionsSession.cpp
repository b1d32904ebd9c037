// The remote-control sessions of HelvioActions: request, consent, time-out, result, end.
#include "Base/Common/Configurations/HelvioConfigurationClient.h"
#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/Entities/TrayIconInfo.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/StringConverter.h"
#include "Base/Common/Util/TextArchive.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Modules/HELVIO/Actions/ActionParameterText.h"
#include "Modules/HELVIO/Actions/HelvioActions.h"
#include "Modules/HELVIO/DataAccess/HelvioDataSourceV2.h"

#include <boost/algorithm/string.hpp>
#include <boost/format.hpp>
#include <boost/serialization/string.hpp>

#include <limits>
#include <sstream>

namespace Korvel::Helvio {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::TaskResponseInfo;
using Korvel::Common::Configurations::GatewayExchangeSession;

namespace {

bool HasAll(const ActionParameters& parameters, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (!parameters.Exist(name)) return false;
    return true;
}

// The request id is a 32-bit unsigned number: a larger one is refused as a text is, never cut.
std::optional<std::uint32_t> RequestId(const ActionParameters& parameters) {
    const auto number = ParameterNumber(parameters, Korvel::Common::COMMON_PARAMETER_REQUEST_ID);
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

}  // namespace

ActionResponse HelvioActions::OnNewRemoteControlRequest(ActionParameters& parameters) {
    KLOG_ENTER();
    std::lock_guard lock(_sessionMutex);
    if (_fsm) {
        KLOG_ERR("already running");
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, "Another session is running");
        return ActionResponse();
    }
    if (!HasAll(parameters, {SESSION_TOKEN_PARAMETER, USERNAME_PARAMETER}) || !RequestId(parameters)) {
        KLOG_ERR("Incomplete parameters... cannot perform the requested action");
        return ActionResponse();
    }
    if (!parameters.Exist(AUTHORIZE_PARAMETER)) {
        KLOG_INF(boost::format("%1% no set, setting true by default") % AUTHORIZE_PARAMETER);
        parameters.Set<std::string>(AUTHORIZE_PARAMETER, "true");
    }

    const auto serviceCode = ParameterText(parameters, SERVICE_SESSION_CODE);
    const auto agentCode = ParameterText(parameters, AGENT_SESSION_CODE);
    GatewayExchangeSession gateway;
    if (serviceCode) gateway.serviceid = boost::trim_copy(*serviceCode);
    if (agentCode) gateway.agentid = boost::trim_copy(*agentCode);
    if (!serviceCode || !agentCode || gateway.serviceid.empty() || gateway.agentid.empty()) {
        KLOG_INF("Not gateway session information");
        (void)HelvioDataSourceV2::DeleteGatewaySessions();
    } else {
        // A position that is not a number counts as 0; a larger one keeps its low eight bits.
        const auto position = ParameterNumber(parameters, GATEWAY_POSITION);
        gateway.position = static_cast<std::uint8_t>(position.value_or(0) & 0xFF);
        (void)HelvioDataSourceV2::SaveGatewaySession(gateway);
    }

    SessionData session;
    CreateSessionData(parameters, session);
    const bool requiresAuthorization = session.requiresAuthorization;
    CreateStateMachine(std::move(session));
    _askedSessions.clear();
    _fsm->Start();
    if (!requiresAuthorization) _fsm->Session().response = Korvel::Common::RESPONSE_ACCEPTED;
    _fsm->ProcessAuthorization(requiresAuthorization);
    if (requiresAuthorization) {
        ProcessSessionRequiresAuthorization(parameters);
    } else {
        KLOG_INF(boost::format("%1% is false, no user intervention requiered, IPC message not sent") %
                 AUTHORIZE_PARAMETER);
        StopFinishedMachine();
    }
    KLOG_EXIT();
    return ActionResponse();
}

void HelvioActions::CreateSessionData(ActionParameters& parameters, SessionData& session) {
    if (const auto localIp = ParameterText(parameters, Korvel::Common::COMMON_PARAMETER_LOCAL_IP)) {
        KLOG_INF("setting local ip for session data");
        session.localIp = *localIp;
    }
    session.requiresAuthorization = boost::iequals(ParameterText(parameters, AUTHORIZE_PARAMETER).value_or(""), "true");
    session.sessionToken = ParameterText(parameters, SESSION_TOKEN_PARAMETER).value_or("");
    session.userName = ParameterText(parameters, USERNAME_PARAMETER).value_or("");
    session.password = ServerHandler::GeneratePassword(session.sessionToken);
    session.requestId = RequestId(parameters).value_or(0);
    if (!_serverHandler) PrepareServer();
    session.port = _serverHandler->Port();
    KLOG_INF(boost::format("sessionData = %1%") % session.LogText());
}

void HelvioActions::CreateStateMachine(SessionData&& session) {
    _fsm = std::make_unique<AuthorizationStateMachine>(
        std::move(session),
        [this](const Korvel::Common::ResponseTypes& value) { OnAuthorizationFsmResponseCallback(value); },
        [this]() { OnAuthorizationFsmStartRemoteControlCallback(); }, [this]() { OnAuthorizationFsmFinishCallback(); });
}

void HelvioActions::ProcessSessionRequiresAuthorization(ActionParameters& parameters) {
    KLOG_INF(boost::format("%1% is set, user intervention is required, about to send IPC message...") %
             AUTHORIZE_PARAMETER);
    if (SendAuthorizationIpcMessage()) {
        KLOG_INF("Creating One shot action for time-out message");
        // The time-out names its session, so a late one cannot cut a later session short.
        ActionParameters timeout;
        timeout.Set<std::uint32_t>(Korvel::Common::COMMON_PARAMETER_REQUEST_ID, _fsm->Session().requestId);
        if (!ScheduleOneShotAction(AUTHORIZATION_TIMEOUT_ACTION, AUTHORIZATION_TIMEOUT, timeout)) {
            // Without its time-out the wait would never end and every later request would be refused.
            KLOG_ERR("The authorization time-out could not be scheduled; the session ends as timed out");
            TimeOutSession();
        }
        return;
    }
    KLOG_ERR("Unable to send IPC Message");
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, "Unable to send authorization request to user");
    _fsm.reset();
    _askedSessions.clear();
}

bool HelvioActions::SendAuthorizationIpcMessage() {
    const auto communication = _communicationSystem.lock();
    if (!communication) return false;
    const auto users = communication->GetUsersList();
    const auto owner = GetGraphicalSessionOwner();
    if (!owner) {
        KLOG_ERR("Unable to get an user to send remote control autorization message");
        return false;
    }
    KLOG_INF(boost::format("Graphical session owner id = %1%, users connected = %2%") % *owner % users.size());
    bool result = false;
    // Only the console user's sessions are asked: consent comes from whoever sits at the screen.
    for (const auto& [sessionId, data] : users) {
        if (data.userId != *owner) {
            KLOG_INF(boost::format("User id found with %1% code it does not match %2% session owner") % data.userId %
                     *owner);
            continue;
        }
        const Korvel::Common::IPCMessage message(AGENT, static_cast<std::int32_t>(AUTHORIZATION_REQUEST_ACTION),
                                                 IPC_USERNAME_PARAMETER, _fsm->Session().userName);
        result = communication->IPCSendMessage(message, sessionId);
        if (result) _askedSessions.insert(sessionId);
        KLOG_INF(boost::format("Sending IPC Message to sid %1%, IPC result %2%") % sessionId % (result ? 1 : 0));
    }
    return result;
}

ActionResponse HelvioActions::OnProcessAuthorization(ActionParameters& parameters) {
    KLOG_ENTER();
    std::lock_guard lock(_sessionMutex);
    if (!_fsm) {
        KLOG_ERR("No fsm to set the response, may be a time out before.");
        return ActionResponse();
    }
    // Only a user process that was asked may answer.
    const auto sender = ParameterNumber(parameters, Korvel::Common::COMMON_PARAMETER_IPC_SENDER_SESSION);
    if (!sender || !_askedSessions.contains(*sender)) {
        KLOG_ERR("Authorization response refused: it does not come from a session that was asked");
        return ActionResponse();
    }
    const auto text = ParameterText(parameters, AUTHORIZATION_RESPONSE_PARAMETER);
    std::optional<std::int32_t> number;
    if (text) {
        const auto parsed = Korvel::Common::Conversions::StringConverter::ParseInteger<std::int32_t>(*text);
        if (parsed) number = *parsed;
    }
    if (!number) {
        KLOG_ERR("Unknown authorization response");
        return ActionResponse();
    }
    if (_fsm->CurrentState() == AuthorizationStateMachine::State::WaitForUserResponse)
        _fsm->Session().response = *number;
    _fsm->UserResponse(*number);
    StopFinishedMachine();
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse HelvioActions::OnTimeOutAuthorization(ActionParameters& parameters) {
    KLOG_ENTER();
    std::lock_guard lock(_sessionMutex);
    if (!_fsm) return ActionResponse();
    const auto requestId = ParameterNumber(parameters, Korvel::Common::COMMON_PARAMETER_REQUEST_ID);
    if (!requestId || *requestId != _fsm->Session().requestId) {
        KLOG_INF("Authorization time-out of another session ignored");
        return ActionResponse();
    }
    if (_fsm->CurrentState() != AuthorizationStateMachine::State::WaitForUserResponse) return ActionResponse();
    KLOG_INF("HELVIO authorization time-out triggered");
    TimeOutSession();
    return ActionResponse();
}

void HelvioActions::TimeOutSession() {
    _fsm->Session().response = Korvel::Common::RESPONSE_TIMED_OUT;
    _fsm->UserResponse(Korvel::Common::RESPONSE_TIMED_OUT);
    StopFinishedMachine();
}

ActionResponse HelvioActions::OnFinishRemoteControlRequest(ActionParameters& /*parameters*/) {
    KLOG_ENTER();
    std::lock_guard lock(_sessionMutex);
    _fsm.reset();
    _askedSessions.clear();
    _discardSession = false;
    return ActionResponse();
}

void HelvioActions::StopFinishedMachine() {
    if (_fsm && _fsm->CurrentState() == AuthorizationStateMachine::State::Exit) _fsm->Stop();
    if (!_discardSession) return;
    // Nothing would end this session later: it ends now, outside the machine's own processing.
    _discardSession = false;
    _fsm.reset();
    _askedSessions.clear();
    KLOG_ERR("The session's end could not be scheduled; the session was discarded at once");
}

void HelvioActions::OnAuthorizationFsmStartRemoteControlCallback() {
    if (!_serverHandler || !_serverHandler->Start(&_fsm->Session().password)) KLOG_ERR("Unable to start");
}

void HelvioActions::OnAuthorizationFsmResponseCallback(const Korvel::Common::ResponseTypes& value) {
    KLOG_DBG(boost::format("Received response: %1%") % static_cast<int>(value));
    if (const auto communication = _communicationSystem.lock()) {
        auto request = CreateRequestFromFsmResult();
        try {
            communication->SendAsyncProcessMessage(request);
        } catch (const std::exception& error) {
            // The result cannot be queued (a full, read-only, locked or damaged queue); the session
            // still updates the icon and ends.
            KLOG_ERR(boost::format("The session's result could not be queued: %1%") % error.what());
        }
    }
    UpdateTrayIconStatus(value == Korvel::Common::RESPONSE_ACCEPTED);
    if (value == Korvel::Common::RESPONSE_ACCEPTED) SendOutgoingConnectionAction();
}

void HelvioActions::OnAuthorizationFsmFinishCallback() {
    if (!ScheduleOneShotAction(FINISH_SESSION_ACTION, FINISH_DELAY)) _discardSession = true;
}

Korvel::Common::ProcessMessageRequest HelvioActions::CreateRequestFromFsmResult() {
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = 2;
    request.applicationCode = HELVIO;
    request.message = WxStringFromStdString(CreateMessageRequestFromFsmResult());
    request.guid = AgentGuid();
    return request;
}

std::string HelvioActions::CreateMessageRequestFromFsmResult() {
    const auto& session = _fsm->Session();
    std::ostringstream json;
    json << session;
    const TaskResponseInfo info(session.requestId, TaskResponseInfo::SUCCESS, WxStringFromStdString(json.str()));
    std::ostringstream text;
    text << info;
    KLOG_DBG(boost::format("TaskResponseInfo: {\"id\":\"%1%\",\"status\":\"%2%\",\"response\":\"****\"}") %
             session.requestId % static_cast<int>(TaskResponseInfo::SUCCESS));
    return text.str();
}

void HelvioActions::UpdateTrayIconStatus(bool show) {
    const auto core = _coreModule.lock();
    const auto actionSystem = _actionSystem.lock();
    if (!core || !actionSystem) return;
    Korvel::Common::TrayIconInfo info;
    info.show = show;
    info.type = GetModuleName(HELVIO);
    info.firstIcon = "helvio.ico";
    info.secondIcon = "helvio.ico";
    info.tooltip = "Remote control session running";
    ActionParameters parameters;
    parameters.Set<std::string>(Korvel::Common::PARAMETER_NAME, Korvel::Common::Serialize(info));
    const auto action = core->GetAction(TRAY_ICON_ACTION, parameters);
    if (action.GetFunction()) actionSystem->RunActionAsync(action);
}

void HelvioActions::SendOutgoingConnectionAction() {
    if (!HelvioDataSourceV2::LoadGatewaySession()) {
        KLOG_WRN("Not gateway session on DB");
        return;
    }
    Korvel::Common::Configurations::ConfigurationMessage message;
    message.code = OUTGOING_CONNECTION_CODE;
    message.parameters = boost::property_tree::ptree();
    Korvel::Common::Configurations::HelvioConfigurationClient::GetInstance()->SendMessageAsync(message);
    KLOG_INF(boost::format("CLIENT CONFIG HELVIO = %1% new outgoing msg sent") % message.ToString());
}

}  // namespace Korvel::Helvio
