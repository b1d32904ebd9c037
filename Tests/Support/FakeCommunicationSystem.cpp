#include "Tests/Support/FakeCommunicationSystem.h"

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Util/Paths.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Korvel::Testing {

using namespace Korvel::Common;

void FakeCommunicationSystem::Script(std::vector<Reply> replies) {
    std::lock_guard lock(_mutex);
    _replies.assign(replies.begin(), replies.end());
}

std::vector<ProcessMessageRequest> FakeCommunicationSystem::Sent() const {
    std::lock_guard lock(_mutex);
    return _sent;
}

std::vector<ProcessMessageRequest> FakeCommunicationSystem::Queued() const {
    std::lock_guard lock(_mutex);
    return _queued;
}

std::vector<std::pair<IPCMessage, unsigned long long>> FakeCommunicationSystem::IpcSent() const {
    std::lock_guard lock(_mutex);
    return _ipcSent;
}

void FakeCommunicationSystem::SetUsers(std::map<std::uint64_t, IPCSessionData> users) {
    std::lock_guard lock(_mutex);
    _users = std::move(users);
}

RemoteFileStatus FakeCommunicationSystem::GetRemoteFileInformationStatus(const FileVersionInformationRequest& request) {
    std::lock_guard lock(_mutex);
    _fileStatusRequests.push_back(request);
    if (_fileStatusAnswers.empty()) return RemoteFileStatus::Unknown;
    const auto answer = _fileStatusAnswers.front();
    _fileStatusAnswers.pop_front();
    return answer;
}

RemoteFileStatus FakeCommunicationSystem::GetRemoteFileInformationStatus(const FileInformationResponseInfo&,
                                                                         const FileVersionInformationRequest&) {
    return RemoteFileStatus::Unknown;
}

std::unique_ptr<FileInformationResponseInfo> FakeCommunicationSystem::GetRemoteFileInformation(
    const FileVersionInformationRequest&) {
    std::lock_guard lock(_mutex);
    if (_fileInformationAnswers.empty()) return nullptr;
    auto answer = _fileInformationAnswers.front();
    _fileInformationAnswers.pop_front();
    return answer ? std::make_unique<FileInformationResponseInfo>(*answer) : nullptr;
}

std::unique_ptr<AgentInstallerInfo> FakeCommunicationSystem::GetAgentInstallerInfo(const AgentInstallerRequestInfo&,
                                                                                   bool byUpdateServer) {
    std::lock_guard lock(_mutex);
    _installerRequests.push_back(byUpdateServer);
    if (_installerAnswers.empty()) return nullptr;
    auto answer = _installerAnswers.front();
    _installerAnswers.pop_front();
    return answer ? std::make_unique<AgentInstallerInfo>(*answer) : nullptr;
}

std::unique_ptr<DownloadFileResponseInfo> FakeCommunicationSystem::DownloadFile(
    const DownloadFileRequestInfo& request) {
    std::optional<std::filesystem::path> source;
    {
        std::lock_guard lock(_mutex);
        _downloads.push_back(request);
        if (_downloadSources.empty()) return nullptr;
        source = _downloadSources.front();
        _downloadSources.pop_front();
    }
    if (!source) return nullptr;
    return CopyDownload(*source, request.path);
}

std::unique_ptr<DownloadFileResponseInfo> FakeCommunicationSystem::CopyDownload(const std::filesystem::path& source,
                                                                                const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
    const fs::path target = folder / source.filename();
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    auto response = std::make_unique<DownloadFileResponseInfo>();
    response->success = true;
    response->path = target.string();
    response->size = fs::file_size(target);
    return response;
}

void FakeCommunicationSystem::OnUploadAttempt(std::function<void()> hook) {
    std::lock_guard lock(_mutex);
    _uploadHook = std::move(hook);
}

bool FakeCommunicationSystem::SendFilesInOutFolder() {
    std::function<void()> hook;
    {
        std::lock_guard lock(_mutex);
        hook = _uploadHook;
    }
    if (hook) hook();
    std::lock_guard lock(_mutex);
    ++_uploads;
    if (_uploadResults.empty()) return false;
    const bool result = _uploadResults.front();
    _uploadResults.pop_front();
    return result;
}

std::unique_ptr<std::string> FakeCommunicationSystem::DownloadConfigurationString(unsigned int profileId) {
    std::lock_guard lock(_mutex);
    _configurationRequests.push_back(profileId);
    if (_configurationTexts.empty()) return nullptr;
    auto text = _configurationTexts.front();
    _configurationTexts.pop_front();
    return text ? std::make_unique<std::string>(*text) : nullptr;
}

void FakeCommunicationSystem::ScriptUploads(std::vector<bool> results) {
    std::lock_guard lock(_mutex);
    _uploadResults.assign(results.begin(), results.end());
}

void FakeCommunicationSystem::ScriptInstallerInfo(std::vector<std::optional<AgentInstallerInfo>> answers) {
    std::lock_guard lock(_mutex);
    _installerAnswers.assign(answers.begin(), answers.end());
}

void FakeCommunicationSystem::ScriptFileStatus(std::vector<RemoteFileStatus> answers) {
    std::lock_guard lock(_mutex);
    _fileStatusAnswers.assign(answers.begin(), answers.end());
}

void FakeCommunicationSystem::ScriptFileInformation(std::vector<std::optional<FileInformationResponseInfo>> answers) {
    std::lock_guard lock(_mutex);
    _fileInformationAnswers.assign(answers.begin(), answers.end());
}

void FakeCommunicationSystem::ScriptDownloads(std::vector<std::optional<std::filesystem::path>> sources) {
    std::lock_guard lock(_mutex);
    _downloadSources.assign(sources.begin(), sources.end());
}

std::unique_ptr<std::string> FakeCommunicationSystem::DownloadGatewaysString(unsigned int) {
    std::lock_guard lock(_mutex);
    if (_gatewayTexts.empty()) return nullptr;
    auto text = _gatewayTexts.front();
    _gatewayTexts.pop_front();
    return text ? std::make_unique<std::string>(*text) : nullptr;
}

void FakeCommunicationSystem::ScriptGatewayTexts(std::vector<std::optional<std::string>> texts) {
    std::lock_guard lock(_mutex);
    _gatewayTexts.assign(texts.begin(), texts.end());
}

void FakeCommunicationSystem::ScriptConfigurationTexts(std::vector<std::optional<std::string>> texts) {
    std::lock_guard lock(_mutex);
    _configurationTexts.assign(texts.begin(), texts.end());
}

std::size_t FakeCommunicationSystem::Uploads() const {
    std::lock_guard lock(_mutex);
    return _uploads;
}

std::vector<bool> FakeCommunicationSystem::InstallerInfoRequests() const {
    std::lock_guard lock(_mutex);
    return _installerRequests;
}

std::vector<FileVersionInformationRequest> FakeCommunicationSystem::FileStatusRequests() const {
    std::lock_guard lock(_mutex);
    return _fileStatusRequests;
}

std::vector<DownloadFileRequestInfo> FakeCommunicationSystem::Downloads() const {
    std::lock_guard lock(_mutex);
    return _downloads;
}

std::vector<unsigned int> FakeCommunicationSystem::ConfigurationRequests() const {
    std::lock_guard lock(_mutex);
    return _configurationRequests;
}

std::vector<CommunicationsInfo> FakeCommunicationSystem::SettingsSet() const {
    std::lock_guard lock(_mutex);
    return _settings;
}

void FakeCommunicationSystem::ScriptPolicyDownloads(std::vector<std::optional<std::filesystem::path>> sources) {
    std::lock_guard lock(_mutex);
    _policySources.assign(sources.begin(), sources.end());
}

std::vector<unsigned int> FakeCommunicationSystem::PolicyDownloads() const {
    std::lock_guard lock(_mutex);
    return _policyDownloads;
}

std::unique_ptr<DownloadFileResponseInfo> FakeCommunicationSystem::DownloadPolicy(unsigned int policyId) {
    std::optional<std::filesystem::path> source;
    {
        std::lock_guard lock(_mutex);
        _policyDownloads.push_back(policyId);
        if (_policySources.empty()) return nullptr;
        source = _policySources.front();
        _policySources.pop_front();
    }
    if (!source) return nullptr;
    return CopyDownload(*source, Korvel::Common::Paths(Korvel::Common::Paths::Temp).AppData() / "Downloads" / "Policy");
}

void FakeCommunicationSystem::SendAsyncProcessMessage(ProcessMessageRequest& request) {
    std::function<void()> queued;
    {
        std::lock_guard lock(_mutex);
        _queued.push_back(request);
        queued = _queuedCallback;
    }
    if (queued) queued();
}

bool FakeCommunicationSystem::SendProcessMessage(const ProcessMessageRequest& request,
                                                 ProcessMessageResponse& response) {
    Reply reply;
    {
        std::lock_guard lock(_mutex);
        _sent.push_back(request);
        if (_replies.empty()) return false;
        reply = _replies.front();
        _replies.pop_front();
    }
    if (reply.error) throw std::runtime_error(*reply.error);
    if (reply.message) response.message = wxString::FromUTF8(reply.message->data(), reply.message->size());
    response.result = reply.result ? *reply.result : (reply.answered ? 0 : 1);
    return reply.answered;
}

bool FakeCommunicationSystem::IPCSendMessage(const IPCMessage& message, unsigned long long sessionId) {
    std::lock_guard lock(_mutex);
    _ipcSent.emplace_back(message, sessionId);
    return _ipcDelivered && _ipcRefused.count(sessionId) == 0;
}

void FakeCommunicationSystem::RefuseIpcTo(unsigned long long sessionId) {
    std::lock_guard lock(_mutex);
    _ipcRefused.insert(sessionId);
}

void FakeCommunicationSystem::SetIpcDelivered(bool delivered) {
    std::lock_guard lock(_mutex);
    _ipcDelivered = delivered;
}

std::map<std::uint64_t, IPCSessionData> FakeCommunicationSystem::GetUsersList() {
    std::lock_guard lock(_mutex);
    return _users;
}

void FakeCommunicationSystem::SetFileExtensionListToUpload(std::vector<std::string> extensions) {
    std::lock_guard lock(_mutex);
    _extensionLists.push_back(std::move(extensions));
}

void FakeCommunicationSystem::ScriptRegister(std::vector<RegisterResult> results) {
    std::lock_guard lock(_mutex);
    _registerResults.assign(results.begin(), results.end());
}

void FakeCommunicationSystem::SetNodeCount(std::size_t count) {
    std::lock_guard lock(_mutex);
    _nodeCount = count;
}

void FakeCommunicationSystem::OnRegisterAttempt(std::function<void()> hook) {
    std::lock_guard lock(_mutex);
    _registerHook = std::move(hook);
}

bool FakeCommunicationSystem::FireDeprovision() {
    std::function<void()> callback;
    {
        std::lock_guard lock(_mutex);
        callback = _deprovisionCallback;
    }
    if (!callback) return false;
    callback();
    return true;
}

std::size_t FakeCommunicationSystem::RegisterAttempts() const {
    std::lock_guard lock(_mutex);
    return _registerAttempts;
}

std::vector<std::string> FakeCommunicationSystem::CoreCalls() const {
    std::lock_guard lock(_mutex);
    return _coreCalls;
}

std::vector<std::vector<std::string>> FakeCommunicationSystem::ExtensionLists() const {
    std::lock_guard lock(_mutex);
    return _extensionLists;
}

void FakeCommunicationSystem::RecordCall(const std::string& name) {
    std::lock_guard lock(_mutex);
    _coreCalls.push_back(name);
}

void FakeCommunicationSystem::Set(const Korvel::Common::CommunicationsInfo& settings) {
    {
        std::lock_guard lock(_mutex);
        _settings.push_back(settings);
    }
    RecordCall("Set");
}

void FakeCommunicationSystem::RegisterCallback(std::function<void(bool accepted)> callback) {
    std::lock_guard lock(_mutex);
    _registerCallback = std::move(callback);
}

void FakeCommunicationSystem::RegisterCallback(
    std::function<void(const Korvel::Common::IPCMessage&, std::uint64_t)> callback) {
    std::lock_guard lock(_mutex);
    _ipcCallback = std::move(callback);
}

void FakeCommunicationSystem::RegisterCallback(TaskCallback callback) {
    std::lock_guard lock(_mutex);
    _taskCallback = std::move(callback);
}

void FakeCommunicationSystem::RegisterCallback(InstallerCallback callback) {
    std::lock_guard lock(_mutex);
    _installerCallback = std::move(callback);
}

void FakeCommunicationSystem::RegisterCallback(std::function<void()> callback) {
    std::lock_guard lock(_mutex);
    _queuedCallback = std::move(callback);
}

void FakeCommunicationSystem::RegisterNewSessionCallback(std::function<void(std::uint64_t)> callback) {
    std::lock_guard lock(_mutex);
    _newSessionCallback = std::move(callback);
}

void FakeCommunicationSystem::OnQueueFlush(std::function<void()> hook) {
    std::lock_guard lock(_mutex);
    _queueFlushHook = std::move(hook);
}

bool FakeCommunicationSystem::SendProcessMessagesInQueue() {
    std::function<void()> hook;
    {
        std::lock_guard lock(_mutex);
        hook = _queueFlushHook;
    }
    if (hook) hook();
    std::lock_guard lock(_mutex);
    ++_queueFlushes;
    if (_queueFlushResults.empty()) return true;
    const bool result = _queueFlushResults.front();
    _queueFlushResults.pop_front();
    return result;
}

std::uint32_t FakeCommunicationSystem::HeldProcessMessages() {
    std::lock_guard lock(_mutex);
    return _heldMessages;
}

void FakeCommunicationSystem::SetHeldMessages(std::uint32_t held) {
    std::lock_guard lock(_mutex);
    _heldMessages = held;
}

void FakeCommunicationSystem::ScriptQueueFlushes(std::vector<bool> results) {
    std::lock_guard lock(_mutex);
    _queueFlushResults.assign(results.begin(), results.end());
}

std::size_t FakeCommunicationSystem::QueueFlushes() const {
    std::lock_guard lock(_mutex);
    return _queueFlushes;
}

namespace {

/// A copy of the stored callback, taken under the fake's lock and called outside it.
template <typename Callback>
Callback CopyUnderLock(std::mutex& mutex, const Callback& callback) {
    std::lock_guard lock(mutex);
    return callback;
}

}  // namespace

bool FakeCommunicationSystem::FireIpcMessage(const Korvel::Common::IPCMessage& message, std::uint64_t senderSessionId) {
    auto callback = CopyUnderLock(_mutex, _ipcCallback);
    if (!callback) return false;
    callback(message, senderSessionId);
    return true;
}

bool FakeCommunicationSystem::FirePushedTask(const Korvel::Common::ActionParameters& parameters,
                                             const Korvel::Common::TaskRequest::TaskScheduleType& schedule,
                                             ProductCodes product, unsigned int actionCode) {
    auto callback = CopyUnderLock(_mutex, _taskCallback);
    if (!callback) return false;
    callback(parameters, schedule, product, actionCode);
    return true;
}

bool FakeCommunicationSystem::FireInstallerRequest(const Korvel::Common::ActionParameters& parameters,
                                                   Korvel::Common::AgentInstallerCodes code) {
    auto callback = CopyUnderLock(_mutex, _installerCallback);
    if (!callback) return false;
    callback(parameters, code);
    return true;
}

bool FakeCommunicationSystem::FireNewSession(std::uint64_t sessionId) {
    auto callback = CopyUnderLock(_mutex, _newSessionCallback);
    if (!callback) return false;
    callback(sessionId);
    return true;
}

void FakeCommunicationSystem::RegisterDeprovisionNotification(std::function<void()> callback) {
    std::lock_guard lock(_mutex);
    _deprovisionCallback = std::move(callback);
}

bool FakeCommunicationSystem::RegisterAgent() {
    std::function<void()> hook;
    {
        std::lock_guard lock(_mutex);
        ++_registerAttempts;
        hook = _registerHook;
    }
    if (hook) hook();
    RegisterResult result;
    std::function<void(bool)> callback;
    {
        std::lock_guard lock(_mutex);
        if (!_registerResults.empty()) {
            result = _registerResults.front();
            _registerResults.pop_front();
        }
        callback = _registerCallback;
    }
    if (result.error) throw std::runtime_error(*result.error);
    if (callback) callback(result.accepted);
    return result.accepted;
}

std::size_t FakeCommunicationSystem::GetSizeConserverList() {
    std::lock_guard lock(_mutex);
    return _nodeCount;
}

void FakeCommunicationSystem::BlockedClients(bool blocked) {
    RecordCall(blocked ? "BlockedClients(1)" : "BlockedClients(0)");
}

void FakeCommunicationSystem::StartFileProvider() { RecordCall("StartFileProvider"); }

void FakeCommunicationSystem::StartRestService(std::weak_ptr<Korvel::Common::IActionSystem>,
                                               std::weak_ptr<Korvel::CORE::IModuleValidator>,
                                               std::weak_ptr<Korvel::Common::IModule>,
                                               std::weak_ptr<Korvel::Common::IIdentificationSystem>) {
    RecordCall("StartRestService");
}

void FakeCommunicationSystem::InitWebSocket(std::weak_ptr<Korvel::Common::IActionSystem>,
                                            std::weak_ptr<Korvel::CORE::IModuleValidator>,
                                            std::weak_ptr<Korvel::Common::IModule>,
                                            std::weak_ptr<Korvel::Common::IIdentificationSystem>) {
    RecordCall("InitWebSocket");
}

void FakeCommunicationSystem::StartWebService(std::weak_ptr<Korvel::CORE::IConfigurationManager>) {
    RecordCall("StartWebService");
}

bool FakeCommunicationSystem::IsConnectedToMessaging() {
    std::lock_guard lock(_mutex);
    return _connectedToMessaging;
}

void FakeCommunicationSystem::SetConnectedToMessaging(bool connected) {
    std::lock_guard lock(_mutex);
    _connectedToMessaging = connected;
}

void FakeCommunicationSystem::MqttManager(Korvel::CORE::MqttConnectionInfo& description) {
    {
        std::lock_guard lock(_mutex);
        _mqttDescriptions.push_back(description);
    }
    RecordCall("MqttManager(" + description.broker + ":" + description.port + ",messaging " +
               (description.messaging ? "1" : "0") + ")");
}

void FakeCommunicationSystem::StopMqttClient() { RecordCall("StopMqttClient"); }

void FakeCommunicationSystem::CreateAzureIotClient(const std::string& remoteMessaging) {
    {
        std::lock_guard lock(_mutex);
        _remoteMessagingTexts.push_back(remoteMessaging);
    }
    RecordCall("CreateAzureIotClient");
    const auto parsed = nlohmann::json::parse(remoteMessaging);
    static_cast<void>(parsed);
}

void FakeCommunicationSystem::StopAzureIotClient() { RecordCall("StopAzureIotClient"); }

bool FakeCommunicationSystem::DisconnectMessagingClients() {
    RecordCall("DisconnectMessagingClients");
    return true;
}

void FakeCommunicationSystem::StartWebSocket(std::weak_ptr<Korvel::Common::IIdentificationSystem>) {
    RecordCall("StartWebSocket");
}

void FakeCommunicationSystem::StopServiceWebClient(Korvel::CORE::RemoteAdministrationStopMode mode) {
    RecordCall("StopServiceWebClient(" + std::to_string(static_cast<int>(mode)) + ")");
}

std::vector<Korvel::CORE::MqttConnectionInfo> FakeCommunicationSystem::MqttDescriptions() const {
    std::lock_guard lock(_mutex);
    return _mqttDescriptions;
}

std::vector<std::string> FakeCommunicationSystem::RemoteMessagingTexts() const {
    std::lock_guard lock(_mutex);
    return _remoteMessagingTexts;
}

}  // namespace Korvel::Testing
