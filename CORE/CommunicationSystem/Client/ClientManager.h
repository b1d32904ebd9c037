#pragma once

#include "Base/Common/Communication/CommunicationLoader.h"
#include "Base/Common/Communication/TimedMutexInfo.h"
#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/Util/CoalescedRun.h"
#include "Base/Common/Util/ThreadSafe.h"
#include "CORE/CommunicationSystem/Client/Entities/RegisterResponse.h"
#include "CORE/CommunicationSystem/Client/IClientManager.h"
#include "CORE/CommunicationSystem/DataAccess/OutputQueue.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::CORE {

class CommunicationNodeRestClient;

/// The service's client of the communication nodes: registers with the current node and steps
/// along the circular node list when one stops answering; uploads the outbox; keeps process
/// messages in "OUTPUT_MQ" until the node accepts them; asks about server files and installers.
/// Every exchange uses a new REST client on the caller's thread under the process-wide pacing lock.
/// Lock order: queue or upload lock, then settings lock, then pacing lock.
class ClientManager : public IClientManager {
public:
    using RegisterCallback = std::function<void(const RegisterResponse&)>;
    /// Whether the service's start sequence has completed (the first inventory goes only before).
    using StartCompleted = std::function<bool()>;

    /// Throws std::logic_error "IdentificationSystem reference expired" when the identification
    /// is already gone, and std::invalid_argument without `startCompleted` (the service passes its
    /// core's check). `loader` and `pacing` default to the process-wide ones.
    ClientManager(std::weak_ptr<Common::IDataBase> database, RegisterCallback callback,
                  std::weak_ptr<Common::IIdentificationSystem> identification, StartCompleted startCompleted,
                  std::shared_ptr<Common::CommunicationLoader> loader = nullptr,
                  std::shared_ptr<Common::TimedMutexInfo> pacing = nullptr);
    ~ClientManager() override;

    std::unique_ptr<Common::AgentInstallerInfo> GetAgentInstallerInfo(const Common::AgentInstallerRequestInfo& request,
                                                                      bool byRenova) override;
    bool SendProcessMessage(const Common::ProcessMessageRequest& request,
                            Common::ProcessMessageResponse& response) override;
    Common::RemoteFileStatus GetRemoteFileInformationStatus(
        const Common::FileVersionInformationRequest& request) override;
    Common::RemoteFileStatus ValidateFileInformationResponse(
        const Common::FileInformationResponseInfo& information,
        const Common::FileVersionInformationRequest& request) override;
    /// Throws std::runtime_error when the message could not be stored.
    void SendAsyncProcessMessage(const Common::ProcessMessageRequest& request) override;
    void SetFileExtensionListToUpload(std::vector<std::string> extensions) override;
    bool SendFilesInOutFolder() override;
    bool SendProcessMessagesInQueue() override;
    std::uint32_t HeldProcessMessages() override;
    bool RegisterAgent() override;
    void Set(const Common::CommunicationsInfo& settings) override;
    std::unique_ptr<Common::FileInformationResponseInfo> GetRemoteFileInformation(
        const Common::FileVersionInformationRequest& request) override;
    std::optional<Common::CommunicationsServerInfo> GetConserverUrl() override;
    void SetDeprovisionedCallback(std::function<void()> callback) override;

    /// The URL check: a usable current node URL, selecting nodes (one pass at most) while it is empty.
    bool ValidateUrl();
    /// A copy of the settings (node list order, current node URL, tenant).
    Common::CommunicationsInfo GetSettings() const;

private:
    /// Milliseconds of the steady clock since `start`, for the exchanges' timing lines.
    static std::chrono::milliseconds ElapsedSince(std::chrono::steady_clock::time_point start);

    struct Endpoint {
        std::string url;
        std::string tenant;
        std::uint16_t port = 0;
    };

    /// The common steps of one exchange: the endpoint read under the shared settings lock, then the
    /// pacing lock (with its waiting and acquired lines), held for the object's life, and a new REST
    /// client for the endpoint with the deprovision callback.
    struct GuardedExchange {
        GuardedExchange(const ClientManager& manager, const char* operation);
        Endpoint endpoint;
        Common::TimedUniqueGuard guard;
        std::unique_ptr<CommunicationNodeRestClient> client;
    };

    std::shared_ptr<Common::IIdentificationSystem> Identification() const;
    Endpoint ReadEndpoint() const;
    std::unique_ptr<CommunicationNodeRestClient> MakeClient(const Endpoint& endpoint) const;

    void SelectNextConserverInList();
    std::optional<RegisterResponse> SendRegister();
    void LoadLastRegister();
    void ProcessRegisterEmpty();
    void FinishRegister(RegisterResponse&& answer, const std::string& previousToken);
    void UpdateAgentConfig();
    void RiseAgentRegisterCallback(const RegisterResponse& answer);
    bool NeedsFirstInventory() const;

    bool SendFile(const std::filesystem::path& path, bool& removeFromOutbox);
    /// One pass over the out folder's files that pass the extension list; false when a file failed.
    bool UploadOutFolderOnce();

    RegisterCallback _callback;
    Common::Threads::ThreadSafe<Common::CommunicationsInfo> _settings;
    OutputQueue _queue;
    std::weak_ptr<Common::IIdentificationSystem> _identification;
    RegisterResponse _lastAnswer;
    std::mutex _queueLock;
    /// One upload run at a time; a request during a run makes it list the folder again before it
    /// ends, so a file placed in the outbox meanwhile is not left for the next periodic upload.
    Common::CoalescedRun _uploadRun;
    std::mutex _extensionsLock;
    std::string _hwHash;
    std::vector<std::string> _extensions;
    std::weak_ptr<Common::IDataBase> _database;
    std::shared_ptr<Common::CommunicationLoader> _loader;
    std::shared_ptr<Common::TimedMutexInfo> _pacing;
    mutable std::mutex _deprovisionLock;
    std::function<void()> _deprovisioned;
    StartCompleted _startCompleted;
};

}  // namespace Korvel::CORE
