#include "CORE/CommunicationSystem/CommunicationSystem.h"

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/CommunicationSystem/Client/AZUREIOT/AzureIoTClient.h"
#include "CORE/CommunicationSystem/Client/ClientManager.h"
#include "CORE/CommunicationSystem/Client/MQTT/MqttClient.h"
#include "CORE/CommunicationSystem/Service/ServiceHandler.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Korvel::CORE {

CommunicationComponents::CommunicationComponents(StartCompleted startCompleted)
    : _startCompleted(startCompleted ? std::move(startCompleted) : StartCompleted([] { return false; })) {}

std::shared_ptr<Common::ICommunicationIPC> CommunicationComponents::CreateIPCEndpoint(Common::CodeModes mode,
                                                                                      IPCMessageCallback onMessage,
                                                                                      IPCSessionCallback onNewSession) {
    return CORE::CreateIPCEndpoint(mode, std::move(onMessage), std::move(onNewSession));
}

std::shared_ptr<IClientManager> CommunicationComponents::CreateClientManager(
    std::weak_ptr<Common::IDataBase> database, RegisterAnswerHandler onAnswer,
    std::weak_ptr<Common::IIdentificationSystem> identification) {
    return std::make_shared<ClientManager>(std::move(database), std::move(onAnswer), std::move(identification),
                                           _startCompleted);
}

std::unique_ptr<FileProvider> CommunicationComponents::CreateFileProvider(FileProvider::DownloadFinished onFinished,
                                                                          std::weak_ptr<IClientManager> manager,
                                                                          std::weak_ptr<Common::IDataBase> database) {
    return std::make_unique<FileProvider>(std::move(onFinished), std::move(manager), std::move(database));
}

std::unique_ptr<MqttClient> CommunicationComponents::CreateMqttClient(NotifyTaskCallback onTask,
                                                                      std::function<void()> onClosed,
                                                                      AgentInstallerCallback onInstaller,
                                                                      MqttConnectionInfo description) {
    return std::make_unique<MqttClient>(std::move(onTask), std::move(onClosed), std::move(onInstaller),
                                        std::move(description));
}

std::unique_ptr<AzureIoTClient> CommunicationComponents::CreateAzureIoTClient(std::string connectionString,
                                                                              NotifyTaskCallback onTask,
                                                                              AgentInstallerCallback onInstaller) {
    return std::make_unique<AzureIoTClient>(std::move(connectionString), std::move(onTask), std::move(onInstaller));
}

std::unique_ptr<ServiceHandler> CommunicationComponents::CreateServiceHandler() {
    return std::make_unique<ServiceHandler>();
}

CommunicationSystem::CommunicationSystem(std::weak_ptr<Common::IDataBase> database, Common::CodeModes codeMode,
                                         std::weak_ptr<Common::IIdentificationSystem> identification,
                                         std::shared_ptr<CommunicationComponents> components)
    : _codeMode(codeMode),
      _components(components ? std::move(components) : std::make_shared<CommunicationComponents>()),
      _database(std::move(database)),
      _identification(std::move(identification)) {
    KLOG_DET(">>");
    const bool service = _codeMode == Common::SERVICE_MODE;
    IPCSessionCallback onNewSession;
    if (service) onNewSession = [this](std::uint64_t sessionId) { DispatchNewSession(sessionId); };
    _IPCClient = _components->CreateIPCEndpoint(
        _codeMode, [this](const Common::IPCMessage& message) { DispatchIPCMessage(message); }, std::move(onNewSession));
    if (service) {
        _clientManager = _components->CreateClientManager(
            _database, [this](const RegisterResponse& answer) { OnRegisterAnswer(answer); }, _identification);
        _releaser.Start();
    }
}

CommunicationSystem::~CommunicationSystem() {
    KLOG_DET(">>");
    // No release asked by a channel runs from here on; the channels go below.
    _releaser.Stop();
    try {
        const bool service = _codeMode == Common::SERVICE_MODE;
        std::shared_ptr<ServiceHandler> serviceWeb;
        std::unique_ptr<MqttClient> mqtt;
        std::unique_ptr<AzureIoTClient> iot;
        {
            std::lock_guard lock(_channelMutex);
            serviceWeb = std::move(_serviceWeb);
            mqtt = std::move(_mqttClient);
            iot = std::move(_azureIotHubClient);
        }
        if (service && serviceWeb) serviceWeb->Stop(REST_AND_WEBSOCKET);
        if (service) {
            KLOG_INF("about to release _fileProvider");
            {
                std::lock_guard lock(_providerMutex);
                _fileProvider.reset();
            }
            KLOG_INF("about to release _clientManager");
            _clientManager.reset();
        }
        KLOG_INF("about to release _IPCClient");
        _IPCClient.reset();
        if (service) {
            KLOG_INF("about to release _mqttClient");
            mqtt.reset();
            // Carries out the stop above, then joins the handler's thread and both channels.
            KLOG_INF("about to release _serviceWeb");
            serviceWeb.reset();
            KLOG_INF("about to release _azureIotHubClient");
            iot.reset();
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("ex = %1%") % error.what());
    }
    KLOG_DET("<<");
}

void CommunicationSystem::RequireServiceMode() const {
    if (_codeMode != Common::SERVICE_MODE) throw std::logic_error(ERROR_USER_NOT_IMPLEMENTED);
}

std::shared_ptr<FileProvider> CommunicationSystem::Provider(const char* operation) const {
    std::shared_ptr<FileProvider> provider;
    {
        std::lock_guard lock(_providerMutex);
        provider = _fileProvider;
    }
    if (!provider) KLOG_ERR(boost::format("%1% before the file provider was started: nothing downloaded") % operation);
    return provider;
}

// ---------------------------------------------------------------------------------------------- server

Common::RemoteFileStatus CommunicationSystem::GetRemoteFileInformationStatus(
    const Common::FileVersionInformationRequest& request) {
    RequireServiceMode();
    KLOG_DET(">>");
    auto status = _clientManager->GetRemoteFileInformationStatus(request);
    KLOG_DET("<<");
    return status;
}

Common::RemoteFileStatus CommunicationSystem::GetRemoteFileInformationStatus(
    const Common::FileInformationResponseInfo& information, const Common::FileVersionInformationRequest& request) {
    RequireServiceMode();
    KLOG_DET(">>");
    auto status = _clientManager->ValidateFileInformationResponse(information, request);
    KLOG_DET("<<");
    return status;
}

std::unique_ptr<Common::FileInformationResponseInfo> CommunicationSystem::GetRemoteFileInformation(
    const Common::FileVersionInformationRequest& request) {
    RequireServiceMode();
    KLOG_DET(">>");
    auto information = _clientManager->GetRemoteFileInformation(request);
    KLOG_DET("<<");
    return information;
}

std::unique_ptr<Common::AgentInstallerInfo> CommunicationSystem::GetAgentInstallerInfo(
    const Common::AgentInstallerRequestInfo& request, bool fromUpdateServer) {
    RequireServiceMode();
    KLOG_DET(">>");
    auto information = _clientManager->GetAgentInstallerInfo(request, fromUpdateServer);
    KLOG_DET("<<");
    return information;
}

std::unique_ptr<Common::DownloadFileResponseInfo> CommunicationSystem::DownloadFile(
    const Common::DownloadFileRequestInfo& request) {
    RequireServiceMode();
    KLOG_DET(">>");
    std::unique_ptr<Common::DownloadFileResponseInfo> result;
    const auto id = static_cast<std::uint32_t>(request.id);
    const auto download = [&](auto operation) {
        if (auto provider = Provider("DownloadFile")) result = operation(*provider);
    };
    switch (request.type) {
        case Common::DownloadFileType::Package:
            download([&](FileProvider& provider) {
                return provider.DownloadPackageSync(id, request.path, 1, request.expectedLength,
                                                    request.expectedSha256);
            });
            break;
        case Common::DownloadFileType::Catalog:
            download([&](FileProvider& provider) { return provider.DownloadCatalogSync(id, request.path, 1); });
            break;
        case Common::DownloadFileType::AgentInstaller:
            download([&](FileProvider& provider) { return provider.DownloadAgentInstallerSync(id, request.path, 1); });
            break;
        case Common::DownloadFileType::RemoteControlAgent:
            download([&](FileProvider& provider) { return provider.DownloadKontrelAgentSync(id, request.path, 1); });
            break;
        case Common::DownloadFileType::UpdateServerInstaller:
            download([&](FileProvider& provider) {
                return provider.DownloadAgentInstallerByRenovaSync(id, request.path, 1);
            });
            break;
        default:
            KLOG_DET("DownloadFile default switch");
            break;
    }
    KLOG_DET("<<");
    return result;
}

bool CommunicationSystem::SendFilesInOutFolder() {
    RequireServiceMode();
    return _clientManager->SendFilesInOutFolder();
}

void CommunicationSystem::SetFileExtensionListToUpload(std::vector<std::string> extensions) {
    RequireServiceMode();
    KLOG_DET(">>");
    _clientManager->SetFileExtensionListToUpload(std::move(extensions));
    KLOG_DET("<<");
}

std::unique_ptr<std::string> CommunicationSystem::DownloadConfigurationString(unsigned int profileId) {
    RequireServiceMode();
    KLOG_DET(">>");
    std::unique_ptr<std::string> text;
    if (auto provider = Provider("DownloadConfigurationString"))
        text = provider->DownloadConfigurationString(profileId);
    KLOG_DET("<<");
    return text;
}

std::unique_ptr<std::string> CommunicationSystem::DownloadGatewaysString(unsigned int id) {
    RequireServiceMode();
    KLOG_DET(">>");
    std::unique_ptr<std::string> text;
    if (auto provider = Provider("DownloadGatewaysString")) text = provider->DownloadGatewaysString(id);
    KLOG_DET("<<");
    return text;
}

std::unique_ptr<Common::DownloadFileResponseInfo> CommunicationSystem::DownloadPolicy(unsigned int id) {
    RequireServiceMode();
    KLOG_DET(">>");
    std::unique_ptr<Common::DownloadFileResponseInfo> result;
    if (auto provider = Provider("DownloadPolicy")) result = provider->DownloadPolicy(id);
    KLOG_DET("<<");
    return result;
}

void CommunicationSystem::SendAsyncProcessMessage(Common::ProcessMessageRequest& request) {
    RequireServiceMode();
    KLOG_DET(">>");
    _clientManager->SendAsyncProcessMessage(request);
    if (const auto queued = Stored(_onNewSendAsyncProcessMessage)) queued();
    KLOG_DET("<<");
}

bool CommunicationSystem::SendProcessMessage(const Common::ProcessMessageRequest& request,
                                             Common::ProcessMessageResponse& response) {
    RequireServiceMode();
    KLOG_DET(">>");
    const bool answered = _clientManager->SendProcessMessage(request, response);
    KLOG_DET("<<");
    return answered;
}

bool CommunicationSystem::SendProcessMessagesInQueue() {
    RequireServiceMode();
    KLOG_DET(">>");
    const bool sent = _clientManager->SendProcessMessagesInQueue();
    KLOG_DET("<<");
    return sent;
}

bool CommunicationSystem::RegisterAgent() {
    KLOG_DET(">>");
    std::unique_lock lock(_registerMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        KLOG_INF("Register agent in progress");
        KLOG_DET("<<");
        return false;
    }
    RequireServiceMode();
    KLOG_DET("<<");
    // The answer handler (and with it the core's result callback) runs inside, on this thread.
    return _clientManager->RegisterAgent();
}

void CommunicationSystem::StartFileProvider() {
    RequireServiceMode();
    KLOG_DET(">>");
    std::shared_ptr<FileProvider> provider = _components->CreateFileProvider(
        [](const std::string& file) { KLOG_INF(boost::format("Download %1% finished successfully") % file); },
        _clientManager, _database);
    {
        std::lock_guard lock(_providerMutex);
        _fileProvider = std::move(provider);
    }
    KLOG_DET("<<");
}

void CommunicationSystem::Set(const Common::CommunicationsInfo& settings) {
    RequireServiceMode();
    KLOG_DET(">>");
    {
        std::lock_guard lock(_settingsMutex);
        _settings = settings;
        _clientManager->Set(_settings);
    }
    KLOG_DET("<<");
}

std::size_t CommunicationSystem::GetSizeConserverList() {
    std::lock_guard lock(_settingsMutex);
    return _settings.serverAddress.size();
}

// ---------------------------------------------------------------------------------------------- IPC

bool CommunicationSystem::IPCSendMessage(const Common::IPCMessage& message, unsigned long long sessionId) {
    return _IPCClient->IPCSendMessage(message, sessionId);
}

std::map<std::uint64_t, Common::IPCSessionData> CommunicationSystem::GetUsersList() {
    return _IPCClient->GetUsersList();
}

void CommunicationSystem::DispatchIPCMessage(const Common::IPCMessage& message) {
    KLOG_DET(">>");
    if (const auto callback = Stored(_onIPCMessage))
        callback(message);
    else
        KLOG_ERR("Unable to rise IPCMessage from communication system, no body handle the event");
    KLOG_DET("<<");
}

void CommunicationSystem::DispatchNewSession(std::uint64_t sessionId) {
    if (const auto callback = Stored(_onNewSession))
        callback(sessionId);
    else
        KLOG_ERR(boost::format("Unable to rise NewSession %1% from communication system, no body handle the event") %
                 sessionId);
}

// ---------------------------------------------------------------------------------------------- callbacks

template <typename Function>
void CommunicationSystem::Store(Function& member, Function callback, const char* line) {
    {
        std::lock_guard lock(_callbackMutex);
        member = std::move(callback);
    }
    KLOG_INF(line);
}

void CommunicationSystem::RegisterCallback(std::function<void(bool accepted)> callback) {
    Store(_onAgentRegisterCallback, std::move(callback), "AgentRegisterCallback registered");
}

void CommunicationSystem::RegisterCallback(std::function<void(const Common::IPCMessage& message)> callback) {
    Store(_onIPCMessage, std::move(callback), "IPCCallback registered");
}

void CommunicationSystem::RegisterCallback(TaskCallback callback) {
    Store(_onNewNotify, std::move(callback), "NewNotifyCallback registered");
}

void CommunicationSystem::RegisterCallback(InstallerCallback callback) {
    Store(_onNewInstaller, std::move(callback), "NewInstallerCallback registered");
}

void CommunicationSystem::RegisterCallback(std::function<void()> callback) {
    Store(_onNewSendAsyncProcessMessage, std::move(callback), "NewSendAsyncProcessMessageCallback registered");
}

void CommunicationSystem::RegisterNewSessionCallback(std::function<void(std::uint64_t sessionId)> callback) {
    Store(_onNewSession, std::move(callback), "NewSessionCallback registered");
}

void CommunicationSystem::RegisterDeprovisionNotification(std::function<void()> callback) {
    KLOG_DBG("AgentDeprovisionedCallback registered");
    {
        std::lock_guard lock(_callbackMutex);
        _onDeprovisioned = callback;
    }
    if (_clientManager) _clientManager->SetDeprovisionedCallback(std::move(callback));
}

void CommunicationSystem::RiseCallbackAgentRegister(bool accepted) {
    const auto callback = Stored(_onAgentRegisterCallback);
    if (!callback) {
        KLOG_ERR("Unable to rise _onAgentRegisterCallback from communication system, no body handle the event");
        throw std::logic_error("Empty functor value changed callback");
    }
    callback(accepted);
}

void CommunicationSystem::OnRegisterAnswer(const RegisterResponse& answer) {
    KLOG_DET(">>");
    if (answer.status.value_or(false)) {
        KLOG_INF("Register result from server = true");
        if (!_firstRegistration.load()) RefreshChannels(answer);
        _firstRegistration = false;
        RiseCallbackAgentRegister(true);
    } else {
        KLOG_INF("Register result from server = false");
        KLOG_WRN("Bloking agent clients (Mqtt or Iot) because the agente can not register");
        BlockedClients(true);
        RiseCallbackAgentRegister(false);
    }
    KLOG_DET("<<");
}

// ---------------------------------------------------------------------------------------------- channels

void CommunicationSystem::RefreshChannels(const RegisterResponse& answer) {
    if (_iotRetryExhausted.exchange(false)) {
        std::string description;
        {
            std::lock_guard lock(_channelMutex);
            StopAzureIotClientLocked();
            description = _remoteMessaging;
        }
        try {
            CreateAzureIotClient(description);
        } catch (const std::exception& error) {
            // The registration's result still reaches the core.
            KLOG_ERR(boost::format("Unable to recreate the IoT Hub client: %1%") % error.what());
        }
    }
    const auto identity = _identification.lock();
    if (!identity) return;
    BlockedClients(false);
    if (boost::algorithm::to_lower_copy(CurrentServerAddress()).find("conserver") != std::string::npos)
        DisconnectMessagingClients();
    {
        std::lock_guard lock(_channelMutex);
        if (_azureIotHubClient) {
            StopMqttClientLocked();
        } else if (!_mqttClient || !_mqttClient->IsConnected()) {
            MqttConnectionInfo description;
            description.broker = answer.brokerIp;
            description.port = std::to_string(answer.brokerPort);
            description.guid = answer.guid;
            description.topic = answer.topic;
            description.responseTopic = answer.responseTopic;
            description.updateTaskMqtt = answer.updateTaskMqtt;
            description.messaging = false;
            if (description.broker != "null") {
                KLOG_INF(boost::format("Mqtt Information: \n%1% ") % description.ConvertToJson().dump(4));
                MqttManagerLocked(description);
            }
        }
    }
    if (answer.isEnableServerNotification) {
        if (IsConnectedToMessaging()) {
            KLOG_INF("[WEBSOCKET] Messaging is connected (Azure IoT/MQTT), skipping WebSocket start/restart");
            return;
        }
        const Common::IO::SuscribeInfo info{identity->GetHwHash(), answer.guid, answer.serverNotificationUrl, true};
        std::lock_guard lock(_channelMutex);
        if (_serviceWeb && !_serviceWeb->IsWebSocketConnected()) _serviceWeb->Restart(info);
        return;
    }
    std::lock_guard lock(_channelMutex);
    if (_serviceWeb && _serviceWeb->IsWebSocketRunning()) {
        KLOG_INF("Notification server disabled by registration response, stopping WebSocket");
        _serviceWeb->Stop(WEBSOCKET_ONLY);
    }
}

std::string CommunicationSystem::CurrentServerAddress() const {
    std::lock_guard lock(_settingsMutex);
    if (!_settings.serverAddressInUse.empty() || _settings.serverAddress.empty()) return _settings.serverAddressInUse;
    // Until a node is chosen the client manager talks to the first one of the list.
    return _settings.serverAddress.Values().front();
}

void CommunicationSystem::BlockedClients(bool blocked) {
    std::lock_guard lock(_channelMutex);
    if (_azureIotHubClient) _azureIotHubClient->SetBlocked(blocked);
    if (_mqttClient) _mqttClient->SetBlocked(blocked);
}

bool CommunicationSystem::IsConnectedToMessaging() {
    std::lock_guard lock(_channelMutex);
    if (_azureIotHubClient && _azureIotHubClient->IsConnected()) return true;
    if (_mqttClient && _mqttClient->IsMessaging()) return _mqttClient->IsConnected();
    return false;
}

// ---------------------------------------------------------------------------------------------- administration

std::shared_ptr<ServiceHandler> CommunicationSystem::ServiceWebLocked() {
    if (!_serviceWeb) _serviceWeb = _components->CreateServiceHandler();
    return _serviceWeb;
}

std::shared_ptr<ServiceHandler> CommunicationSystem::ServiceWeb() {
    std::lock_guard lock(_channelMutex);
    return ServiceWebLocked();
}

// StartRest, InitWebSocket and StartWeb wait for the handler's own thread, which may be stopping a
// channel whose task needs the channel lock: they run on the handler outside the lock.

void CommunicationSystem::StartRestService(std::weak_ptr<Common::IActionSystem> actionSystem,
                                           std::weak_ptr<IModuleValidator> validator,
                                           std::weak_ptr<Common::IModule> coreModule,
                                           std::weak_ptr<Common::IIdentificationSystem> identification) {
    if (_codeMode != Common::SERVICE_MODE) return;
    std::int32_t port = 0;
    {
        std::lock_guard lock(_settingsMutex);
        port = _settings.port;
    }
    ServiceWeb()->StartRest(port, std::move(actionSystem), std::move(validator), std::move(coreModule),
                            std::move(identification));
}

void CommunicationSystem::InitWebSocket(std::weak_ptr<Common::IActionSystem> actionSystem,
                                        std::weak_ptr<IModuleValidator> validator,
                                        std::weak_ptr<Common::IModule> coreModule,
                                        std::weak_ptr<Common::IIdentificationSystem> identification) {
    if (_codeMode != Common::SERVICE_MODE) return;
    if (actionSystem.expired() || validator.expired() || coreModule.expired() || identification.expired()) {
        KLOG_WRN("Invalid pointers");
        return;
    }
    ServiceWeb()->InitWebSocket(std::move(actionSystem), std::move(validator), std::move(coreModule),
                                std::move(identification));
}

void CommunicationSystem::StartWebService(std::weak_ptr<IConfigurationManager> configurationManager) {
    if (_codeMode != Common::SERVICE_MODE) return;
    ServiceWeb()->StartWeb(std::move(configurationManager));
}

void CommunicationSystem::StartWebSocket(std::weak_ptr<Common::IIdentificationSystem> identification) {
    KLOG_DET(">>");
    {
        std::lock_guard lock(_channelMutex);
        if (_serviceWeb) _serviceWeb->StartWebSocket(std::move(identification));
    }
    KLOG_DET("<<");
}

void CommunicationSystem::StopServiceWebClient(RemoteAdministrationStopMode mode) {
    KLOG_DET(">>");
    KLOG_DBG("About to stop service web client");
    {
        std::lock_guard lock(_channelMutex);
        if (_serviceWeb) _serviceWeb->Stop(mode);
    }
    KLOG_DET("<<");
}

// ---------------------------------------------------------------------------------------------- push channels

void CommunicationSystem::MqttManager(MqttConnectionInfo& description) {
    if (_codeMode != Common::SERVICE_MODE) return;
    std::lock_guard lock(_channelMutex);
    MqttManagerLocked(description);
}

void CommunicationSystem::MqttManagerLocked(const MqttConnectionInfo& description) {
    if (_mqttClient) {
        if (_mqttClient->ConnectionChanged(description)) {
            KLOG_INF("MQTT Connection info changed");
            _mqttClient->SetConnectionInfo(description);
            _mqttStartPending = true;
        } else if (!_mqttClient->IsConnected()) {
            KLOG_WRN("MQTT Client is not connected");
            _mqttStartPending = true;
        }
    } else {
        KLOG_INF("Creating MQTT client");
        KLOG_DET(">>");
        StopMqttClientLocked();
        KLOG_DBG("Binding mqtt callbacks");
        const std::uint64_t generation = ++_mqttGeneration;
        _mqttClient = _components->CreateMqttClient(
            [this](Common::ActionParameters parameters, Common::TaskRequest::TaskScheduleType schedule,
                   ProductCodes product, unsigned int actionCode) {
                DispatchTask(parameters, schedule, product, actionCode);
            },
            [this, generation] { OnMqttClosed(generation); },
            [this](Common::ActionParameters parameters, Common::AgentInstallerCodes code) {
                DispatchInstaller(parameters, code);
            },
            description);
        KLOG_DET("<<");
        _mqttStartPending = true;
    }
    if (_mqttStartPending) {
        _mqttClient->Start();
        _mqttStartPending = false;
    }
}

void CommunicationSystem::StopMqttClient() {
    std::lock_guard lock(_channelMutex);
    StopMqttClientLocked();
}

void CommunicationSystem::StopMqttClientLocked() {
    KLOG_DET(">>");
    if (_mqttClient) {
        KLOG_INF("Closing Mqtt client");
        _mqttClient.reset();
    }
    KLOG_DET("<<");
}

void CommunicationSystem::OnMqttClosed(std::uint64_t generation) {
    _releaser.Post([this, generation] {
        std::lock_guard lock(_channelMutex);
        if (_mqttClient && _mqttGeneration == generation) StopMqttClientLocked();
    });
}

void CommunicationSystem::CreateAzureIotClient(const std::string& remoteMessaging) {
    if (_codeMode != Common::SERVICE_MODE) return;
    KLOG_DET(">>");
    {
        std::lock_guard lock(_channelMutex);
        _remoteMessaging = remoteMessaging;
    }
    const auto description = nlohmann::json::parse(remoteMessaging);
    if (!description.contains("connectionString")) {
        KLOG_ERR("Connection string does not exist ");
        return;
    }
    const auto connectionString = description.at("connectionString").get<std::string>();
    {
        std::lock_guard lock(_channelMutex);
        if (_azureIotHubClient) {
            if (_azureIotHubClient->ConnectionChange(connectionString)) {
                StopAzureIotClientLocked();
                KLOG_INF("Connection string was changed, creating a new IOT connection");
                CreateAzureIotClientLocked(connectionString);
            }
        } else {
            CreateAzureIotClientLocked(connectionString);
        }
    }
    KLOG_DET("<<");
}

void CommunicationSystem::CreateAzureIotClientLocked(const std::string& connectionString) {
    const std::uint64_t generation = ++_iotGeneration;
    _azureIotHubClient = _components->CreateAzureIoTClient(
        connectionString,
        [this](Common::ActionParameters parameters, Common::TaskRequest::TaskScheduleType schedule,
               ProductCodes product, unsigned int actionCode) {
            DispatchTask(parameters, schedule, product, actionCode);
        },
        [this](Common::ActionParameters parameters, Common::AgentInstallerCodes code) {
            DispatchInstaller(parameters, code);
        });
    _azureIotHubClient->SetConnectionLostCallback([this, generation] { OnIotRetryExhausted(generation); });
    if (_azureIotHubClient->Initialize()) {
        _azureIotHubClient->ListenForMessages();
    } else {
        KLOG_ERR("Failed to initialize Azure IoT Hub client");
        _azureIotHubClient.reset();
    }
}

void CommunicationSystem::OnIotRetryExhausted(std::uint64_t generation) {
    KLOG_WRN("IoT Hub retry exhausted, triggering immediate re-registration");
    _iotRetryExhausted = true;
    _releaser.Post([this, generation] {
        std::lock_guard lock(_channelMutex);
        if (_azureIotHubClient && _iotGeneration == generation) _azureIotHubClient.reset();
    });
}

void CommunicationSystem::StopAzureIotClient() {
    std::lock_guard lock(_channelMutex);
    StopAzureIotClientLocked();
}

void CommunicationSystem::StopAzureIotClientLocked() {
    KLOG_DET(">>");
    if (_azureIotHubClient) {
        KLOG_INF("Closing AzureIot client");
        _azureIotHubClient.reset();
    }
    KLOG_DET("<<");
}

bool CommunicationSystem::DisconnectMessagingClients() {
    std::lock_guard lock(_channelMutex);
    try {
        if (_mqttClient && _mqttClient->IsMessaging()) _mqttClient.reset();
        _azureIotHubClient.reset();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error occurred while disconnecting from messaging: %1%") % error.what());
        return false;
    }
}

void CommunicationSystem::DispatchTask(const Common::ActionParameters& parameters,
                                       const Common::TaskRequest::TaskScheduleType& schedule, ProductCodes product,
                                       unsigned int actionCode) {
    KLOG_DET(">>");
    if (const auto callback = Stored(_onNewNotify))
        callback(parameters, schedule, product, actionCode);
    else
        KLOG_ERR("Unable to rise OnNewNotifyCallback from communication system, no body handle the event");
    KLOG_DET("<<");
}

void CommunicationSystem::DispatchInstaller(const Common::ActionParameters& parameters,
                                            Common::AgentInstallerCodes code) {
    KLOG_DET(">>");
    if (const auto callback = Stored(_onNewInstaller))
        callback(parameters, code);
    else
        KLOG_ERR("Unable to rise OnNewInstallerCallback from communication system, no handler for the event");
    KLOG_DET("<<");
}

}  // namespace Korvel::CORE
