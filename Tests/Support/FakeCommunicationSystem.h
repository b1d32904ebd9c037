#pragma once

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"
#include "CORE/CommunicationSystem/IPC/IPCSettings.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Korvel::Testing {

/// A communication system that answers process messages from a script and records everything it
/// is asked to send. File operations answer "nothing" (null, false, Unknown). As the core's facade it
/// answers registrations from a script, records the core's calls and fires the deprovision notice on
/// demand.
class FakeCommunicationSystem : public Korvel::CORE::ICoreCommunicationSystem {
public:
    /// One scripted answer of SendProcessMessage.
    struct Reply {
        Reply() = default;
        Reply(bool answered, std::optional<std::string> message = std::nullopt,
              std::optional<std::string> error = std::nullopt)
            : answered(answered), message(std::move(message)), error(std::move(error)) {}
        /// What SendProcessMessage returns.
        bool answered = true;
        /// The reply message (UTF-8); none leaves the response's message empty.
        std::optional<std::string> message;
        /// When set, SendProcessMessage throws std::runtime_error with this text instead.
        std::optional<std::string> error;
        /// When set, the response's result code (else 0 when answered, 1 when not).
        std::optional<std::uint32_t> result;
    };

    /// Answers of SendProcessMessage, in order; once used up, it returns false.
    void Script(std::vector<Reply> replies);
    /// Requests given to SendProcessMessage, in order.
    std::vector<Korvel::Common::ProcessMessageRequest> Sent() const;
    /// Messages given to SendAsyncProcessMessage, in order.
    std::vector<Korvel::Common::ProcessMessageRequest> Queued() const;
    /// IPC messages sent, with their session ids, in order.
    std::vector<std::pair<Korvel::Common::IPCMessage, unsigned long long>> IpcSent() const;
    /// The sessions GetUsersList answers.
    void SetUsers(std::map<std::uint64_t, Korvel::Common::IPCSessionData> users);
    /// What IPCSendMessage answers from now on (true unless set); the message is recorded either way.
    void SetIpcDelivered(bool delivered);
    /// Sends to this session answer false from now on, whatever SetIpcDelivered says.
    void RefuseIpcTo(unsigned long long sessionId);

    Korvel::Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Korvel::Common::FileVersionInformationRequest&) override;
    Korvel::Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Korvel::Common::FileInformationResponseInfo&,
        const Korvel::Common::FileVersionInformationRequest&) override;
    std::unique_ptr<Korvel::Common::FileInformationResponseInfo> GetRemoteFileInformation(
        const Korvel::Common::FileVersionInformationRequest&) override;
    std::unique_ptr<Korvel::Common::AgentInstallerInfo> GetAgentInstallerInfo(
        const Korvel::Common::AgentInstallerRequestInfo&, bool) override;
    std::unique_ptr<Korvel::Common::DownloadFileResponseInfo> DownloadFile(
        const Korvel::Common::DownloadFileRequestInfo&) override;
    bool SendFilesInOutFolder() override;
    void SetFileExtensionListToUpload(std::vector<std::string> extensions) override;
    std::unique_ptr<std::string> DownloadConfigurationString(unsigned int profileId) override;
    /// The next scripted gateway text (none: no text); nothing once the script is used up.
    std::unique_ptr<std::string> DownloadGatewaysString(unsigned int) override;
    std::unique_ptr<Korvel::Common::DownloadFileResponseInfo> DownloadPolicy(unsigned int) override;
    void SendAsyncProcessMessage(Korvel::Common::ProcessMessageRequest& request) override;
    bool SendProcessMessage(const Korvel::Common::ProcessMessageRequest& request,
                            Korvel::Common::ProcessMessageResponse& response) override;
    /// False until SetConnectedToMessaging(true).
    bool IsConnectedToMessaging() override;
    void SetConnectedToMessaging(bool connected);
    bool IPCSendMessage(const Korvel::Common::IPCMessage& message, unsigned long long sessionId) override;
    std::map<std::uint64_t, Korvel::Common::IPCSessionData> GetUsersList() override;

    /// One scripted answer of RegisterAgent: accepted or not, or a std::runtime_error with `error`.
    struct RegisterResult {
        RegisterResult(bool accepted = false) : accepted(accepted) {}  // NOLINT: a plain bool is a result
        RegisterResult(bool accepted, std::string error) : accepted(accepted), error(std::move(error)) {}
        bool accepted = false;
        std::optional<std::string> error;
    };
    /// Answers of RegisterAgent, in order; once used up, every attempt is refused.
    void ScriptRegister(std::vector<RegisterResult> results);
    /// What GetSizeConserverList answers (3 unless set).
    void SetNodeCount(std::size_t count);
    /// Runs at the start of every RegisterAgent call, before its answer is taken (on the caller's thread).
    void OnRegisterAttempt(std::function<void()> hook);
    /// Calls the deprovision notice the core registered, as an HTTP 410 answer would; false without one.
    bool FireDeprovision();
    /// Number of RegisterAgent calls so far.
    std::size_t RegisterAttempts() const;
    /// Names of the core's facade calls, in order ("Set", "StartFileProvider", "BlockedClients(1)", ...).
    std::vector<std::string> CoreCalls() const;
    /// Every list given to SetFileExtensionListToUpload, in order.
    std::vector<std::vector<std::string>> ExtensionLists() const;

    using TaskCallback =
        std::function<void(const Korvel::Common::ActionParameters&,
                           const Korvel::Common::TaskRequest::TaskScheduleType&, ProductCodes, unsigned int)>;
    using InstallerCallback =
        std::function<void(const Korvel::Common::ActionParameters&, Korvel::Common::AgentInstallerCodes)>;
    /// Calls the stored callback as the facade's dispatch would, as sent by that session (by default
    /// the service, as a user process's endpoint reports it); false when none is stored.
    bool FireIpcMessage(const Korvel::Common::IPCMessage& message,
                        std::uint64_t senderSessionId = Korvel::CORE::IPC_SERVICE_SESSION_ID);
    bool FirePushedTask(const Korvel::Common::ActionParameters& parameters,
                        const Korvel::Common::TaskRequest::TaskScheduleType& schedule, ProductCodes product,
                        unsigned int actionCode);
    bool FireInstallerRequest(const Korvel::Common::ActionParameters& parameters,
                              Korvel::Common::AgentInstallerCodes code);
    bool FireNewSession(std::uint64_t sessionId);
    /// Number of SendProcessMessagesInQueue calls so far.
    std::size_t QueueFlushes() const;

    void Set(const Korvel::Common::CommunicationsInfo& settings) override;
    void RegisterCallback(std::function<void(bool accepted)> callback) override;
    void RegisterCallback(std::function<void(const Korvel::Common::IPCMessage&, std::uint64_t)> callback) override;
    void RegisterCallback(TaskCallback callback) override;
    void RegisterCallback(InstallerCallback callback) override;
    /// Stored and called after each SendAsyncProcessMessage, as the facade does.
    void RegisterCallback(std::function<void()> callback) override;
    void RegisterNewSessionCallback(std::function<void(std::uint64_t)> callback) override;
    /// Counts the call and answers the next scripted result (true once the script is used up).
    bool SendProcessMessagesInQueue() override;
    /// The number SetHeldMessages set (0 at first).
    std::uint32_t HeldProcessMessages() override;
    void RegisterDeprovisionNotification(std::function<void()> callback) override;
    bool RegisterAgent() override;
    std::size_t GetSizeConserverList() override;
    void BlockedClients(bool blocked) override;
    void StartFileProvider() override;
    void StartRestService(std::weak_ptr<Korvel::Common::IActionSystem>, std::weak_ptr<Korvel::CORE::IModuleValidator>,
                          std::weak_ptr<Korvel::Common::IModule>,
                          std::weak_ptr<Korvel::Common::IIdentificationSystem>) override;
    void InitWebSocket(std::weak_ptr<Korvel::Common::IActionSystem>, std::weak_ptr<Korvel::CORE::IModuleValidator>,
                       std::weak_ptr<Korvel::Common::IModule>,
                       std::weak_ptr<Korvel::Common::IIdentificationSystem>) override;
    void StartWebService(std::weak_ptr<Korvel::CORE::IConfigurationManager>) override;
    // Channel operations, recorded in CoreCalls: "MqttManager(broker:port,messaging 0|1)",
    // "StopMqttClient", "CreateAzureIotClient", "StopAzureIotClient", "DisconnectMessagingClients",
    // "StartWebSocket", "StopServiceWebClient(mode)".
    void MqttManager(Korvel::CORE::MqttConnectionInfo& description) override;
    void StopMqttClient() override;
    /// Records the text; throws what parsing it as JSON throws, as the facade does.
    void CreateAzureIotClient(const std::string& remoteMessaging) override;
    void StopAzureIotClient() override;
    bool DisconnectMessagingClients() override;
    void StartWebSocket(std::weak_ptr<Korvel::Common::IIdentificationSystem>) override;
    void StopServiceWebClient(Korvel::CORE::RemoteAdministrationStopMode mode) override;
    /// The descriptions given to MqttManager and the texts given to CreateAzureIotClient, in order.
    std::vector<Korvel::CORE::MqttConnectionInfo> MqttDescriptions() const;
    std::vector<std::string> RemoteMessagingTexts() const;

    // Scripted file operations: each script is used in order; once used up (or never set) the
    // operation answers "nothing" as above. Every request is recorded.
    /// Answers of SendFilesInOutFolder.
    void ScriptUploads(std::vector<bool> results);
    /// Results of SendProcessMessagesInQueue, in order.
    void ScriptQueueFlushes(std::vector<bool> results);
    /// What HeldProcessMessages answers from now on.
    void SetHeldMessages(std::uint32_t held);
    /// Runs at the start of every SendProcessMessagesInQueue call, on the caller's thread.
    void OnQueueFlush(std::function<void()> hook);
    /// Answers of GetAgentInstallerInfo (none: no answer).
    void ScriptInstallerInfo(std::vector<std::optional<Korvel::Common::AgentInstallerInfo>> answers);
    /// Answers of GetRemoteFileInformationStatus (the one-request form).
    void ScriptFileStatus(std::vector<Korvel::Common::RemoteFileStatus> answers);
    /// Answers of GetRemoteFileInformation (none: no answer).
    void ScriptFileInformation(std::vector<std::optional<Korvel::Common::FileInformationResponseInfo>> answers);
    /// Each DownloadFile copies the next file into the request's folder (made owner-only when
    /// missing) and answers its path; none: the download fails.
    void ScriptDownloads(std::vector<std::optional<std::filesystem::path>> sources);
    /// Each DownloadPolicy copies the next file into the temporary folder's "Downloads/Policy" and
    /// answers its path; none: the download fails.
    void ScriptPolicyDownloads(std::vector<std::optional<std::filesystem::path>> sources);
    /// Policy ids given to DownloadPolicy, in order.
    std::vector<unsigned int> PolicyDownloads() const;
    /// Answers of DownloadGatewaysString (none: no text).
    void ScriptGatewayTexts(std::vector<std::optional<std::string>> texts);
    /// Answers of DownloadConfigurationString (none: no text).
    void ScriptConfigurationTexts(std::vector<std::optional<std::string>> texts);
    /// Runs at the start of every SendFilesInOutFolder call, on the caller's thread.
    void OnUploadAttempt(std::function<void()> hook);
    /// Calls of SendFilesInOutFolder so far.
    std::size_t Uploads() const;
    /// The flag of each GetAgentInstallerInfo call (true: the agent-update server), in order.
    std::vector<bool> InstallerInfoRequests() const;
    std::vector<Korvel::Common::FileVersionInformationRequest> FileStatusRequests() const;
    std::vector<Korvel::Common::DownloadFileRequestInfo> Downloads() const;
    /// Profile ids given to DownloadConfigurationString, in order.
    std::vector<unsigned int> ConfigurationRequests() const;
    /// The settings given to Set, in order.
    std::vector<Korvel::Common::CommunicationsInfo> SettingsSet() const;

private:
    void RecordCall(const std::string& name);
    /// Copies a scripted download into the folder (made owner-only when missing) and answers its path.
    static std::unique_ptr<Korvel::Common::DownloadFileResponseInfo> CopyDownload(const std::filesystem::path& source,
                                                                                  const std::filesystem::path& folder);

    std::deque<bool> _uploadResults;
    std::size_t _uploads = 0;
    std::function<void()> _uploadHook;
    std::function<void()> _queueFlushHook;
    std::deque<std::optional<Korvel::Common::AgentInstallerInfo>> _installerAnswers;
    std::vector<bool> _installerRequests;
    std::deque<Korvel::Common::RemoteFileStatus> _fileStatusAnswers;
    std::vector<Korvel::Common::FileVersionInformationRequest> _fileStatusRequests;
    std::deque<std::optional<Korvel::Common::FileInformationResponseInfo>> _fileInformationAnswers;
    std::deque<std::optional<std::filesystem::path>> _downloadSources;
    std::vector<Korvel::Common::DownloadFileRequestInfo> _downloads;
    std::deque<std::optional<std::filesystem::path>> _policySources;
    std::vector<unsigned int> _policyDownloads;
    std::deque<std::optional<std::string>> _configurationTexts;
    std::deque<std::optional<std::string>> _gatewayTexts;
    std::vector<unsigned int> _configurationRequests;
    std::vector<Korvel::Common::CommunicationsInfo> _settings;

    mutable std::mutex _mutex;
    bool _connectedToMessaging = false;
    std::vector<Korvel::CORE::MqttConnectionInfo> _mqttDescriptions;
    std::vector<std::string> _remoteMessagingTexts;
    std::deque<Reply> _replies;
    std::vector<Korvel::Common::ProcessMessageRequest> _sent;
    std::vector<Korvel::Common::ProcessMessageRequest> _queued;
    std::vector<std::pair<Korvel::Common::IPCMessage, unsigned long long>> _ipcSent;
    std::map<std::uint64_t, Korvel::Common::IPCSessionData> _users;
    bool _ipcDelivered = true;
    std::set<unsigned long long> _ipcRefused;
    std::deque<RegisterResult> _registerResults;
    std::size_t _nodeCount = 3;
    std::size_t _registerAttempts = 0;
    std::function<void()> _registerHook;
    std::function<void(bool)> _registerCallback;
    std::function<void()> _deprovisionCallback;
    std::function<void(const Korvel::Common::IPCMessage&, std::uint64_t)> _ipcCallback;
    TaskCallback _taskCallback;
    InstallerCallback _installerCallback;
    std::function<void()> _queuedCallback;
    std::function<void(std::uint64_t)> _newSessionCallback;
    std::size_t _queueFlushes = 0;
    std::deque<bool> _queueFlushResults;
    std::uint32_t _heldMessages = 0;
    std::vector<std::string> _coreCalls;
    std::vector<std::vector<std::string>> _extensionLists;
};

}  // namespace Korvel::Testing
