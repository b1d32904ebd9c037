#pragma once

#include "Base/Common/Entities/CommunicationsServerInfo.h"
#include "Base/Common/Entities/RemoteFileStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common {
class AgentInstallerInfo;
class AgentInstallerRequestInfo;
class CommunicationsInfo;
class FileInformationResponseInfo;
class FileVersionInformationRequest;
class ProcessMessageRequest;
class ProcessMessageResponse;
}  // namespace Korvel::Common

namespace Korvel::CORE {

/// The service's one client of the communication nodes: registration with node failover, the
/// outbox upload, the process-message queue and the questions about server files. Every operation
/// runs on the caller's thread.
class IClientManager {
public:
    virtual ~IClientManager() = default;

    /// The current agent installer, from the node or (byRenova) from the agent-update server.
    virtual std::unique_ptr<Common::AgentInstallerInfo> GetAgentInstallerInfo(
        const Common::AgentInstallerRequestInfo& request, bool byRenova) = 0;
    /// Posts one message at once; true when the node answered (the answer is in `response`).
    virtual bool SendProcessMessage(const Common::ProcessMessageRequest& request,
                                    Common::ProcessMessageResponse& response) = 0;
    /// Asks the node about a file and classifies the answer.
    virtual Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Common::FileVersionInformationRequest& request) = 0;
    /// The classification alone, of an answer already received.
    virtual Common::RemoteFileStatus ValidateFileInformationResponse(
        const Common::FileInformationResponseInfo& information,
        const Common::FileVersionInformationRequest& request) = 0;
    /// Queues the message in the persistent queue; it goes with the next flush.
    virtual void SendAsyncProcessMessage(const Common::ProcessMessageRequest& request) = 0;
    /// The extensions (with their dot) of the outbox files that uploads send.
    virtual void SetFileExtensionListToUpload(std::vector<std::string> extensions) = 0;
    /// One upload run over the out folder, oldest first; false when a file failed to go up.
    virtual bool SendFilesInOutFolder() = 0;
    /// One flush of the queue, oldest first; false when busy, without a node or ended by an error.
    virtual bool SendProcessMessagesInQueue() = 0;
    /// The queued messages the database could not take yet (a full disk), kept in memory.
    virtual std::uint32_t HeldProcessMessages() { return 0; }
    /// One registration attempt with the current node; true when the node accepted the agent.
    virtual bool RegisterAgent() = 0;
    /// Replaces the communication settings (node list, tenant, port).
    virtual void Set(const Common::CommunicationsInfo& settings) = 0;
    /// The HEAD answer of the node about a file, none without an answer.
    virtual std::unique_ptr<Common::FileInformationResponseInfo> GetRemoteFileInformation(
        const Common::FileVersionInformationRequest& request) = 0;
    /// The current node for downloads, none without one.
    virtual std::optional<Common::CommunicationsServerInfo> GetConserverUrl() = 0;
    /// Called when a node answers that the agent was deprovisioned (HTTP 410).
    virtual void SetDeprovisionedCallback(std::function<void()> callback) = 0;
};

}  // namespace Korvel::CORE
