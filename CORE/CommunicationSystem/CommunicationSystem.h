#pragma once

#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/IO/IOService.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/CodeModes.h"
#include "CORE/CommunicationSystem/Client/Entities/RegisterResponse.h"
#include "CORE/CommunicationSystem/Client/FileProvider.h"
#include "CORE/CommunicationSystem/Client/RemoteTaskProcessor.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/CommunicationSystem/IPC/IPCEndpoint.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Korvel::CORE {

class AzureIoTClient;
class IClientManager;
class MqttClient;
class ServiceHandler;

/// The parts the communication facade is made of, built on the facade's constructing thread (the file
/// provider on StartFileProvider's). The defaults are the real classes; tests put scripted parts in.
class CommunicationComponents {
public:
    using RegisterAnswerHandler = std::function<void(const RegisterResponse& answer)>;
    /// Whether the service's start sequence has completed (the client manager's first-inventory rule).
    using StartCompleted = std::function<bool()>;

    /// `startCompleted` is the core's check; without one the start never counts as completed.
    explicit CommunicationComponents(StartCompleted startCompleted = nullptr);
    virtual ~CommunicationComponents() = default;
    /// The IPC endpoint of the process: the service side in service mode, the user side otherwise.
    virtual std::shared_ptr<Common::ICommunicationIPC> CreateIPCEndpoint(Common::CodeModes mode,
                                                                         IPCMessageCallback onMessage,
                                                                         IPCSessionCallback onNewSession);
    /// The client of the communication nodes; it calls `onAnswer` after every registration attempt.
    virtual std::shared_ptr<IClientManager> CreateClientManager(
        std::weak_ptr<Common::IDataBase> database, RegisterAnswerHandler onAnswer,
        std::weak_ptr<Common::IIdentificationSystem> identification);
    virtual std::unique_ptr<FileProvider> CreateFileProvider(FileProvider::DownloadFinished onFinished,
                                                             std::weak_ptr<IClientManager> manager,
                                                             std::weak_ptr<Common::IDataBase> database);
    /// The MQTT task channel for `description`; `onClosed` runs on the channel's own worker thread.
    virtual std::unique_ptr<MqttClient> CreateMqttClient(NotifyTaskCallback onTask, std::function<void()> onClosed,
                                                         AgentInstallerCallback onInstaller,
                                                         MqttConnectionInfo description);
    virtual std::unique_ptr<AzureIoTClient> CreateAzureIoTClient(std::string connectionString,
                                                                 NotifyTaskCallback onTask,
                                                                 AgentInstallerCallback onInstaller);
    /// The remote-administration handler (local "/task" endpoint and hub channel).
    virtual std::unique_ptr<ServiceHandler> CreateServiceHandler();

private:
    StartCompleted _startCompleted;
};

/// The one object through which the core, its action groups and the modules reach the management
/// server and the user processes. In service mode it owns the client manager, the file provider, the
/// IPC service endpoint and the push channels; in user-process mode only the IPC user endpoint exists
/// and every server operation throws std::logic_error ERROR_USER_NOT_IMPLEMENTED.
///
/// Locks: the registration lock is only ever try-locked and is held for one whole registration (its
/// answer handling and the core's result callback run inside); the settings lock guards the settings
/// copy; the callback lock guards the stored callbacks (a dispatch copies one out and calls it
/// unlocked); the channel lock serialises every use, creation and release of the two push channels
/// and the administration handler. A push channel's events (tasks, installer requests) are
/// dispatched without it, so releasing a channel, which joins the channel's thread, never waits for
/// a thread that waits for the lock. A channel's own "closed" or "retries exhausted" notice hands
/// its release to the releaser thread, which drops the channel only if it is still the one that
/// sent the notice.
class CommunicationSystem : public ICoreCommunicationSystem {
public:
    /// Throws what building a part throws (an IPC endpoint whose queues cannot be made, an
    /// identification that is already gone).
    CommunicationSystem(
        std::weak_ptr<Common::IDataBase> database, Common::CodeModes codeMode,
        std::weak_ptr<Common::IIdentificationSystem> identification,
        std::shared_ptr<CommunicationComponents> components = std::make_shared<CommunicationComponents>());
    ~CommunicationSystem() override;
    CommunicationSystem(const CommunicationSystem&) = delete;
    CommunicationSystem& operator=(const CommunicationSystem&) = delete;

    // Server operations (service mode only).
    Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Common::FileVersionInformationRequest& request) override;
    Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Common::FileInformationResponseInfo& information,
        const Common::FileVersionInformationRequest& request) override;
    std::unique_ptr<Common::FileInformationResponseInfo> GetRemoteFileInformation(
        const Common::FileVersionInformationRequest& request) override;
    std::unique_ptr<Common::AgentInstallerInfo> GetAgentInstallerInfo(const Common::AgentInstallerRequestInfo& request,
                                                                      bool fromUpdateServer) override;
    /// Downloads of types 0, 1, 5, 6 and 7 with one try; none for the other types, and none (logged)
    /// before StartFileProvider.
    std::unique_ptr<Common::DownloadFileResponseInfo> DownloadFile(
        const Common::DownloadFileRequestInfo& request) override;
    bool SendFilesInOutFolder() override;
    void SetFileExtensionListToUpload(std::vector<std::string> extensions) override;
    std::unique_ptr<std::string> DownloadConfigurationString(unsigned int profileId) override;
    std::unique_ptr<std::string> DownloadGatewaysString(unsigned int id) override;
    std::unique_ptr<Common::DownloadFileResponseInfo> DownloadPolicy(unsigned int id) override;
    /// Stores the message in the queue, then raises the queued-message callback when one is stored.
    void SendAsyncProcessMessage(Common::ProcessMessageRequest& request) override;
    bool SendProcessMessage(const Common::ProcessMessageRequest& request,
                            Common::ProcessMessageResponse& response) override;
    bool SendProcessMessagesInQueue() override;
    std::uint32_t HeldProcessMessages() override;
    /// False at once (logged) while another registration runs.
    bool RegisterAgent() override;
    void StartFileProvider() override;
    void Set(const Common::CommunicationsInfo& settings) override;

    // IPC operations (both modes).
    bool IPCSendMessage(const Common::IPCMessage& message, unsigned long long sessionId) override;
    std::map<std::uint64_t, Common::IPCSessionData> GetUsersList() override;

    // Callback registrations: each replaces the stored function.
    void RegisterCallback(std::function<void(bool accepted)> callback) override;
    void RegisterCallback(
        std::function<void(const Common::IPCMessage& message, std::uint64_t senderSessionId)> callback) override;
    void RegisterCallback(std::function<void(const Common::ActionParameters& parameters,
                                             const Common::TaskRequest::TaskScheduleType& schedule,
                                             ProductCodes product, unsigned int actionCode)>
                              callback) override;
    void RegisterCallback(
        std::function<void(const Common::ActionParameters& parameters, Common::AgentInstallerCodes code)> callback)
        override;
    void RegisterCallback(std::function<void()> callback) override;
    void RegisterNewSessionCallback(std::function<void(std::uint64_t sessionId)> callback) override;
    void RegisterDeprovisionNotification(std::function<void()> callback) override;

    /// Calls the registration-result callback on this thread; std::logic_error "Empty functor value
    /// changed callback" (logged) when none is stored.
    void RiseCallbackAgentRegister(bool accepted);
    std::size_t GetSizeConserverList() override;

    // Push channels and administration endpoints.
    void BlockedClients(bool blocked) override;
    bool IsConnectedToMessaging() override;
    void StartRestService(std::weak_ptr<Common::IActionSystem> actionSystem, std::weak_ptr<IModuleValidator> validator,
                          std::weak_ptr<Common::IModule> coreModule,
                          std::weak_ptr<Common::IIdentificationSystem> identification) override;
    void InitWebSocket(std::weak_ptr<Common::IActionSystem> actionSystem, std::weak_ptr<IModuleValidator> validator,
                       std::weak_ptr<Common::IModule> coreModule,
                       std::weak_ptr<Common::IIdentificationSystem> identification) override;
    void StartWebService(std::weak_ptr<IConfigurationManager> configurationManager) override;
    void MqttManager(MqttConnectionInfo& description) override;
    void StopMqttClient() override;
    void CreateAzureIotClient(const std::string& remoteMessaging) override;
    void StopAzureIotClient() override;
    bool DisconnectMessagingClients() override;
    void StartWebSocket(std::weak_ptr<Common::IIdentificationSystem> identification) override;
    void StopServiceWebClient(RemoteAdministrationStopMode mode) override;

protected:
    /// The client manager's answer after a registration attempt (on the registering thread, with the
    /// registration lock held).
    void OnRegisterAnswer(const RegisterResponse& answer);
    /// Brings the push and administration channels in line with an accepted answer; run from the
    /// second accepted answer on.
    virtual void RefreshChannels(const RegisterResponse& answer);

private:
    using TaskCallback = std::function<void(const Common::ActionParameters&,
                                            const Common::TaskRequest::TaskScheduleType&, ProductCodes, unsigned int)>;
    using InstallerCallback = std::function<void(const Common::ActionParameters&, Common::AgentInstallerCodes)>;

    /// Throws the user-mode error outside service mode.
    void RequireServiceMode() const;
    std::shared_ptr<FileProvider> Provider(const char* operation) const;
    void DispatchIPCMessage(const Common::IPCMessage& message, std::uint64_t senderSessionId);
    void DispatchTask(const Common::ActionParameters& parameters, const Common::TaskRequest::TaskScheduleType& schedule,
                      ProductCodes product, unsigned int actionCode);
    void DispatchInstaller(const Common::ActionParameters& parameters, Common::AgentInstallerCodes code);

    // With the channel lock held.
    void MqttManagerLocked(const MqttConnectionInfo& description);
    void StopMqttClientLocked();
    void CreateAzureIotClientLocked(const std::string& connectionString);
    void StopAzureIotClientLocked();
    std::shared_ptr<ServiceHandler> ServiceWebLocked();
    /// The administration handler, made when missing.
    std::shared_ptr<ServiceHandler> ServiceWeb();
    /// The channel's notices, on the channel's own thread: the release goes to the releaser.
    void OnMqttClosed(std::uint64_t generation);
    void OnIotRetryExhausted(std::uint64_t generation);
    std::string CurrentServerAddress() const;
    void DispatchNewSession(std::uint64_t sessionId);
    template <typename Function>
    Function Stored(const Function& member) const {
        std::lock_guard lock(_callbackMutex);
        return member;
    }
    template <typename Function>
    void Store(Function& member, Function callback, const char* line);

    std::function<void(bool)> _onAgentRegisterCallback;
    Common::CodeModes _codeMode;
    Common::CommunicationsInfo _settings;
    std::function<void(const Common::IPCMessage&, std::uint64_t)> _onIPCMessage;
    InstallerCallback _onNewInstaller;
    TaskCallback _onNewNotify;
    std::function<void()> _onNewSendAsyncProcessMessage;
    std::function<void(std::uint64_t)> _onNewSession;
    std::function<void()> _onDeprovisioned;
    std::mutex _registerMutex;
    mutable std::mutex _settingsMutex;
    mutable std::mutex _callbackMutex;
    std::shared_ptr<CommunicationComponents> _components;
    std::shared_ptr<Common::ICommunicationIPC> _IPCClient;
    std::shared_ptr<IClientManager> _clientManager;
    mutable std::mutex _providerMutex;
    std::shared_ptr<FileProvider> _fileProvider;
    mutable std::mutex _channelMutex;
    std::unique_ptr<MqttClient> _mqttClient;
    /// Shared only so that the start-up operations, which wait for the handler's own thread, run
    /// outside the channel lock; the facade is its one owner.
    std::shared_ptr<ServiceHandler> _serviceWeb;
    std::unique_ptr<AzureIoTClient> _azureIotHubClient;
    std::weak_ptr<Common::IDataBase> _database;
    std::weak_ptr<Common::IIdentificationSystem> _identification;
    bool _mqttStartPending = false;
    std::atomic<bool> _iotRetryExhausted{false};
    std::string _remoteMessaging;
    /// Count the channels made, so that a notice from a channel already replaced does nothing.
    std::uint64_t _mqttGeneration = 0;
    std::uint64_t _iotGeneration = 0;
    std::atomic<bool> _firstRegistration{true};
    /// Carries out the releases the channels' own notices ask for.
    Common::IO::IOService _releaser;
};

}  // namespace Korvel::CORE
