#include "Tests/Support/FakeCommunicationSystem.h"

#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"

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

RemoteFileStatus FakeCommunicationSystem::GetRemoteFileInformationStatus(const FileVersionInformationRequest&) {
    return RemoteFileStatus::Unknown;
}

RemoteFileStatus FakeCommunicationSystem::GetRemoteFileInformationStatus(const FileInformationResponseInfo&,
                                                                         const FileVersionInformationRequest&) {
    return RemoteFileStatus::Unknown;
}

std::unique_ptr<FileInformationResponseInfo> FakeCommunicationSystem::GetRemoteFileInformation(
    const FileVersionInformationRequest&) {
    return nullptr;
}

std::unique_ptr<AgentInstallerInfo> FakeCommunicationSystem::GetAgentInstallerInfo(const AgentInstallerRequestInfo&,
                                                                                   bool) {
    return nullptr;
}

std::unique_ptr<DownloadFileResponseInfo> FakeCommunicationSystem::DownloadFile(const DownloadFileRequestInfo&) {
    return nullptr;
}

std::unique_ptr<DownloadFileResponseInfo> FakeCommunicationSystem::DownloadPolicy(unsigned int) { return nullptr; }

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
    return _ipcDelivered;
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

void FakeCommunicationSystem::Set(const Korvel::Common::CommunicationsInfo&) { RecordCall("Set"); }

void FakeCommunicationSystem::RegisterCallback(std::function<void(bool accepted)> callback) {
    std::lock_guard lock(_mutex);
    _registerCallback = std::move(callback);
}

void FakeCommunicationSystem::RegisterCallback(std::function<void(const Korvel::Common::IPCMessage&)> callback) {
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

void FakeCommunicationSystem::SendProcessMessagesInQueue() {
    std::lock_guard lock(_mutex);
    ++_queueFlushes;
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

bool FakeCommunicationSystem::FireIpcMessage(const Korvel::Common::IPCMessage& message) {
    auto callback = CopyUnderLock(_mutex, _ipcCallback);
    if (!callback) return false;
    callback(message);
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

void FakeCommunicationSystem::BlockedClients(bool blocked) { RecordCall(blocked ? "BlockedClients(1)" : "BlockedClients(0)"); }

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

}  // namespace Korvel::Testing
