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
    std::lock_guard lock(_mutex);
    _queued.push_back(request);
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
    response.result = reply.answered ? 0 : 1;
    return reply.answered;
}

bool FakeCommunicationSystem::IPCSendMessage(const IPCMessage& message, unsigned long long sessionId) {
    std::lock_guard lock(_mutex);
    _ipcSent.emplace_back(message, sessionId);
    return true;
}

std::map<std::uint64_t, IPCSessionData> FakeCommunicationSystem::GetUsersList() {
    std::lock_guard lock(_mutex);
    return _users;
}

}  // namespace Korvel::Testing
