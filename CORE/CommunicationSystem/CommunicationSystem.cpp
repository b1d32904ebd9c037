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

#include <boost/format.hpp>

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
        _codeMode,
        [this](const Common::IPCMessage& message, std::uint64_t senderSessionId) {
            DispatchIPCMessage(message, senderSessionId);
        },
        std::move(onNewSession));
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
            download([&](FileProvider& provider) {
                return provider.DownloadKontrelAgentSync(id, request.path, 1, request.expectedSha256);
            });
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

std::uint32_t CommunicationSystem::HeldProcessMessages() {
    RequireServiceMode();
    return _clientManager->HeldProcessMessages();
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

}  // namespace Korvel::CORE
