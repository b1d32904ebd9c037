// The handlers of ServiceActions that choose the node and the push channel: the routing re-check,
// the move to a live conserver node, the enrollment-based messaging check, the hub WebSocket
// window and the reaction to a new agent GUID.
#include "CORE/Actions/Service/ServiceActions.h"

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/Communication/CommunicationLoader.h"
#include "Base/Common/Communication/EnrollmentManager.h"
#include "Base/Common/Entities/RemoteMessagingInfo.h"
#include "Base/Common/Entities/TaskResponseInfo.h"
#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/ConserverTester.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/ModuleSystem/IModuleValidator.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace Korvel::CORE {

using namespace std::chrono_literals;
using Common::ActionParameters;
using Common::ActionResponse;

namespace {

constexpr const char* HELVIO_NOT_VALID_FOR_CONFIGURATION =
    "Helvio module is not valid. Unable to schedule kontrel messaging";
constexpr const char* HELVIO_NOT_VALID_FOR_CLEARING = "Helvio module is not valid. Unable to clear Kontrel settings";
constexpr std::int32_t REMOTE_MESSAGING_AZURE_IOT = 0;
constexpr std::int32_t REMOTE_MESSAGING_MQTT = 1;

bool ContainsWord(const std::string& lowerText, const char* word) { return lowerText.find(word) != std::string::npos; }

}  // namespace

void ServiceActions::SetCommunicationLoader(std::shared_ptr<Common::ICommunicationLoader> loader) {
    std::lock_guard lock(_loaderMutex);
    _communicationLoader = std::move(loader);
}

Common::CommunicationsInfo ServiceActions::CurrentNodeSettings() {
    std::shared_ptr<Common::ICommunicationLoader> loader;
    {
        std::lock_guard lock(_loaderMutex);
        loader = _communicationLoader;
    }
    if (!loader) loader = Common::CommunicationLoader::GetInstance();
    return loader->GetCurrentInfo();
}

void ServiceActions::StartWebSocketFallback() {
    const std::shared_ptr<Common::IIdentificationSystem> identification(_identificationSystem);
    _coreCommunicationSystem->StartWebSocket(identification);
    _coreCommunicationSystem->DisconnectMessagingClients();
}

void ServiceActions::RunHelvioAction(unsigned int actionCode, const char* text) {
    const auto validator = ModuleValidator();
    if (!validator || !validator->IsModuleValid(HELVIO)) {
        KLOG_WRN(text);
        return;
    }
    const std::shared_ptr<Common::IModule> module(validator->GetValidModule(HELVIO));
    const std::shared_ptr<Common::IActionSystem> actionSystem(_actionSystem);
    actionSystem->RunActionAsync(module->GetAction(actionCode, ActionParameters()));
}

ActionResponse ServiceActions::OnCheckRoutingUrl(ActionParameters&) {
    KLOG_ENTER();
    _coreCommunicationSystem->Set(CurrentNodeSettings());
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse ServiceActions::OnCheckConserverSite(ActionParameters&) {
    KLOG_ENTER();
    auto settings = CurrentNodeSettings();
    const std::string current = boost::algorithm::to_lower_copy(settings.serverAddressInUse);
    if (ContainsWord(current, "repserver") && settings.serverAddress.size() > 1) {
        const auto nodes = settings.serverAddress.Values();
        for (const auto& url : nodes) {
            if (!ContainsWord(boost::algorithm::to_lower_copy(url), "conserver")) continue;
            if (ConserverTester().Test(url)) {
                settings.serverAddressInUse = url;
                KLOG_INF(boost::format("Reconfiguring communication node to conserver: %1%") % url);
                _coreCommunicationSystem->Set(settings);
                break;
            }
            KLOG_DBG(boost::format("site is not alive: %1%") % url);
        }
    } else {
        KLOG_INF(boost::format(" the site is a conserver or there are not more nodes in the list: %1%") % current);
    }
    KLOG_EXIT();
    return ActionResponse();
}

void ServiceActions::ApplyRemoteMessaging(const std::string& body) {
    const auto info = Common::RemoteMessagingInfo::Deserialize(nlohmann::json::parse(body));
    if (info.type == REMOTE_MESSAGING_AZURE_IOT && !info.metaData.empty()) {
        KLOG_INF("AZURE IOT Information found ");
        KLOG_DBG(boost::format("AZURE IOT Information: \n%1%") %
                 Common::LogSanitizer::Sanitize(info.ConvertToJson()).dump(4));
        _coreCommunicationSystem->CreateAzureIotClient(info.metaData);
        _coreCommunicationSystem->StopMqttClient();
        KLOG_INF("About to stop webclient service");
        _coreCommunicationSystem->StopServiceWebClient(WEBSOCKET_ONLY);
    } else if (info.type == REMOTE_MESSAGING_MQTT && !info.metaData.empty()) {
        auto mqtt = MqttConnectionInfo::Deserialize(nlohmann::json::parse(info.metaData));
        KLOG_INF("Mqtt Information found ");
        KLOG_DBG(boost::format("Mqtt Information: \n%1% ") % mqtt.ConvertToJson().dump(4));
        _coreCommunicationSystem->MqttManager(mqtt);
        _coreCommunicationSystem->StopAzureIotClient();
        KLOG_INF("About to stop webclient service");
        _coreCommunicationSystem->StopServiceWebClient(WEBSOCKET_ONLY);
    } else {
        // Only a connection string is secret in an answer; it stays masked in the log.
        KLOG_WRN(boost::format("Invalid type from RemoteMessaging: %1%") % Common::LogSanitizer::Sanitize(body));
        StartWebSocketFallback();
    }
    KLOG_INF("About to schedule kontrel messaging configuration");
    RunHelvioAction(HELVIO_MESSAGING_CONFIGURATION, HELVIO_NOT_VALID_FOR_CONFIGURATION);
}

ActionResponse ServiceActions::CheckRemoteMessagingSite(ActionParameters& parameters) {
    KLOG_ENTER();
    std::unique_lock lock(_messagingCheckMutex, std::try_to_lock);
    if (!lock) {
        KLOG_INF("CheckRemoteMessagingSite in progress");
        return ActionResponse();
    }
    auto enrollment = std::make_unique<Common::EnrollmentManager>();
    const std::shared_ptr<Common::IIdentificationSystem> identification(_identificationSystem);
    bool retry = false;
    KLOG_INF("About to try get endpoint information");
    const std::string url = boost::algorithm::to_lower_copy(CurrentNodeSettings().serverAddressInUse);
    if (ContainsWord(url, "conserver")) {
        KLOG_WRN("[WEBSOCKET] Enrollment API not available on conserver, falling back to WebSocket");
        StartWebSocketFallback();
        KLOG_INF("About to schedule kontrel messaging configuration");
        RunHelvioAction(HELVIO_MESSAGING_CONFIGURATION, HELVIO_NOT_VALID_FOR_CONFIGURATION);
    } else {
        try {
            const auto answer =
                enrollment->Enroll(url, identification->GetGuid(), Common::EnrollmentManager::CORE_SUFFIX);
            if (!answer) {
                KLOG_WRN("An error occurred while checking the API. The WebSocket client will be started");
                StartWebSocketFallback();
                retry = true;
            } else {
                KLOG_INF(boost::format("Response from node: %1%%2%: %3%") % url %
                         Common::EnrollmentManager::ENROLLMENT_PATH % answer->status);
                if (answer->status != 200 || answer->body.empty()) {
                    if (Common::EnrollmentManager::CheckIfMessagingIsNotConfigured(*answer)) {
                        KLOG_INF("[WEBSOCKET] Messaging not configured on server, starting WebSocket client");
                        StartWebSocketFallback();
                        RunHelvioAction(HELVIO_CLEAR_SETTINGS, HELVIO_NOT_VALID_FOR_CLEARING);
                    } else {
                        if (answer->body.empty()) KLOG_WRN("The body is empty..");
                        retry = true;
                    }
                } else {
                    ApplyRemoteMessaging(answer->body);
                }
            }
        } catch (const std::exception& error) {
            KLOG_WRN(boost::format("An error occurred while checking the API. The WebSocket client will be started. "
                                   "Error: %1%") %
                     error.what());
            StartWebSocketFallback();
            retry = true;
        }
    }
    if (retry) {
        KLOG_INF("About to start websocket remote administration due to error on messaging configuration");
        _coreCommunicationSystem->StartWebSocket(identification);
        // The value may come with a server task: a negative one counts as none, and the sum is
        // kept within the limit's reach so that it cannot overflow.
        const std::int32_t previous = parameters.Exist(PARAMETER_MESSAGING_RETRY_TIME)
                                          ? parameters.Get<std::int32_t>(PARAMETER_MESSAGING_RETRY_TIME)
                                          : 0;
        const std::int32_t next = std::clamp(previous, 0, MESSAGING_RETRY_LIMIT_MINUTES) + MESSAGING_RETRY_STEP_MINUTES;
        parameters.Set<std::int32_t>(PARAMETER_MESSAGING_RETRY_TIME, next);
        if (next > MESSAGING_RETRY_LIMIT_MINUTES) {
            KLOG_WRN("It is not possible to get information about remoteMessaging, the next try will be scheduled");
        } else {
            KLOG_INF(boost::format("About to retry messaging configuration in %1% minutes") % next);
            RunOneShotAction(CHECK_REMOTE_MESSAGING, std::chrono::minutes(next), &parameters);
        }
    }
    enrollment.reset();
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse ServiceActions::OnStartWebSocketClient(ActionParameters& parameters) {
    KLOG_ENTER();
    SendStatusForProgrammedTask(parameters, Common::TaskResponseInfo::IN_PROGRESS, nullptr);
    _webSocketDeadline.store(Now() + std::chrono::duration_cast<std::chrono::microseconds>(WEBSOCKET_KEEP_ALIVE));
    _coreCommunicationSystem->StartWebSocket(_identificationSystem);
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse ServiceActions::OnDisconnectWebSocket(ActionParameters&) {
    if (_coreCommunicationSystem->IsConnectedToMessaging() && _webSocketDeadline.load() <= Now())
        _coreCommunicationSystem->StopServiceWebClient(WEBSOCKET_ONLY);
    return ActionResponse();
}

ActionResponse ServiceActions::OnGuidChanged(ActionParameters&) {
    KLOG_ENTER();
    KLOG_INF("Guid change detected");
    if (_coreCommunicationSystem->IsConnectedToMessaging()) {
        KLOG_INF("Rescheduling messaging configuration");
        RunOneShotAction(CHECK_REMOTE_MESSAGING, 0s, nullptr);
    } else {
        _coreCommunicationSystem->StopMqttClient();
    }
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::CORE
