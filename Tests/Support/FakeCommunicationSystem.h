#pragma once

#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Korvel::Testing {

/// A communication system that answers process messages from a script and records everything it
/// is asked to send. File operations answer "nothing" (null, false, Unknown).
class FakeCommunicationSystem : public Korvel::Common::ICommunicationSystem {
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
    bool SendFilesInOutFolder() override { return false; }
    void SetFileExtensionListToUpload(std::vector<std::string>) override {}
    std::unique_ptr<std::string> DownloadConfigurationString(unsigned int) override { return nullptr; }
    std::unique_ptr<std::string> DownloadGatewaysString(unsigned int) override { return nullptr; }
    std::unique_ptr<Korvel::Common::DownloadFileResponseInfo> DownloadPolicy(unsigned int) override;
    void SendAsyncProcessMessage(Korvel::Common::ProcessMessageRequest& request) override;
    bool SendProcessMessage(const Korvel::Common::ProcessMessageRequest& request,
                            Korvel::Common::ProcessMessageResponse& response) override;
    bool IsConnectedToMessaging() override { return false; }
    bool IPCSendMessage(const Korvel::Common::IPCMessage& message, unsigned long long sessionId) override;
    std::map<std::uint64_t, Korvel::Common::IPCSessionData> GetUsersList() override;

private:
    mutable std::mutex _mutex;
    std::deque<Reply> _replies;
    std::vector<Korvel::Common::ProcessMessageRequest> _sent;
    std::vector<Korvel::Common::ProcessMessageRequest> _queued;
    std::vector<std::pair<Korvel::Common::IPCMessage, unsigned long long>> _ipcSent;
    std::map<std::uint64_t, Korvel::Common::IPCSessionData> _users;
};

}  // namespace Korvel::Testing
