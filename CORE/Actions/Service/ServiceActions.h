#pragma once

#include "Base/Common/ActionSystem/ProductCodes.h"
#include "Base/Common/Entities/AgentInstallerCodes.h"
#include "Base/Common/Entities/InstallStatus.h"
#include "Base/Common/Entities/TaskRequest.h"
#include "Base/Common/Util/CoalescedRun.h"
#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Actions/Service/IncrementalWaiter.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Korvel::Common {
class AgentData;
class ICommunicationLoader;
}  // namespace Korvel::Common

namespace Korvel::CORE {

class IUpdateManager;

/// The service's main action group: the core's own action codes, the callbacks through which
/// pushed tasks, installer requests and queued process messages become actions, and the core's
/// periodic plan (32012, 32029).
class ServiceActions : public CoreActionsBase {
public:
    /// Makes the update manager of one run of the update action.
    using UpdateManagerFactory = std::function<std::unique_ptr<IUpdateManager>(
        std::weak_ptr<Common::ICommunicationSystem> communication, std::uint32_t profileId, std::string serverAddress)>;

    // The service core's own codes.
    static constexpr unsigned int REGISTER_NOW = 504;
    static constexpr unsigned int SEND_FILES = 506;
    static constexpr unsigned int SEND_MESSAGES_IN_QUEUE = 507;
    static constexpr unsigned int DOWNLOAD_PENDING_TASKS = 508;
    static constexpr unsigned int UPDATE_AGENT = 510;
    static constexpr unsigned int UPDATE_CONFIGURATION = 512;
    static constexpr unsigned int CHECK_USER_SESSIONS = 513;
    static constexpr unsigned int USER_SESSIONS_CHANGED = 515;
    static constexpr unsigned int UPDATE_TRAY_ICON = 517;
    static constexpr unsigned int CHECK_ROUTING_URL = 519;
    static constexpr unsigned int CHECK_CONSERVER_SITE = 520;
    static constexpr unsigned int CHECK_REMOTE_MESSAGING = 521;
    static constexpr unsigned int START_WEBSOCKET = 522;
    static constexpr unsigned int DISCONNECT_WEBSOCKET = 523;
    static constexpr unsigned int DELETE_OLD_INVENTORIES = 524;
    // The common codes.
    static constexpr unsigned int SESSIONS_BROADCAST = 32009;
    static constexpr unsigned int BROADCAST = 32010;
    static constexpr unsigned int NEW_CONFIGURATION = 32011;
    static constexpr unsigned int CORE_ON_INIT = 32012;
    static constexpr unsigned int SEND_FILES_NOW = 32015;
    static constexpr unsigned int DELETE_OLD_DOWNLOADS = 32021;
    static constexpr unsigned int DOWNLOAD_PENDING_TASKS_NOW = 32027;
    static constexpr unsigned int TRAY_ICON_STATUS = 32028;
    static constexpr unsigned int UPLOAD_CORE_ACTIONS = 32029;
    static constexpr unsigned int UPDATE_AGENT_NOW = 32030;
    static constexpr unsigned int GUID_CHANGED = 32031;
    static constexpr unsigned int SEND_AGENT_LOGS = 32032;
    static constexpr unsigned int SEND_KONTREL_LOGS = 32033;

    /// Extension of the core's own outbox files, uploaded after the modules' ones.
    static constexpr const char* CORE_OUTPUT_EXTENSION = ".zipcore";
    /// Whether the next update attempt goes through the agent-update server (bool, absent: true).
    static constexpr const char* PARAMETER_UPDATE_BY_UPDATE_SERVER = "UPDATE_RENOVA_CLIENT";
    /// Attempts made through the agent-update server (signed 32-bit, absent: 0).
    static constexpr const char* PARAMETER_UPDATE_ATTEMPTS = "UPDATE_ATTEMPTS";
    /// The tray-icon description archive handed to 32028.
    static constexpr const char* PARAMETER_MESSAGE = "message";
    /// Icon of the core's tray entry.
    static constexpr const char* CORE_ICON = "core.ico";
    /// Minutes before the next retry of the messaging check (signed 32-bit); grows by 10 at each retry.
    static constexpr const char* PARAMETER_MESSAGING_RETRY_TIME = "MESSAGING_RETRY_TIME";
    /// Actions of the remote-support module that the messaging check runs.
    static constexpr unsigned int HELVIO_MESSAGING_CONFIGURATION = 30061;
    static constexpr unsigned int HELVIO_CLEAR_SETTINGS = 30062;
    /// The kind of a folder collection (wide text: "LogsRequest", "DiagnosisRequest", "DataBaseLocalRequest").
    static constexpr const char* PARAMETER_COLLECTION_KIND = "Action";
    /// The largest plain archive a folder collection sends, in bytes (150 MiB; exactly this passes).
    static constexpr std::uint64_t ARCHIVE_SIZE_LIMIT = 157286400;
    /// The longest request id a collection accepts as a file name.
    static constexpr std::size_t REQUEST_ID_MAXIMUM = 128;

    static constexpr std::chrono::minutes UPLOAD_WAIT_STEP{3};
    static constexpr std::chrono::minutes UPLOAD_WAIT_MAXIMUM{60};
    static constexpr std::chrono::seconds PERIOD_RETRY_UPDATE_AGENT{600};
    /// Attempts through the agent-update server before the node is asked instead.
    static constexpr std::int32_t UPDATE_SERVER_ATTEMPTS = 5;
    static constexpr std::int32_t MESSAGING_RETRY_STEP_MINUTES = 10;
    /// Retries of the messaging check stop once the next wait would pass this.
    static constexpr std::int32_t MESSAGING_RETRY_LIMIT_MINUTES = 40;
    /// How long the hub WebSocket stays up next to a push channel once 522 started it.
    static constexpr std::chrono::minutes WEBSOCKET_KEEP_ALIVE{20};
    /// While queued messages are kept in memory because the database cannot take them (a full disk),
    /// the queue is flushed again this long after each flush, instead of with the periodic flush:
    /// they are stored, or sent, soon after space comes back.
    static constexpr std::chrono::seconds HELD_MESSAGES_RETRY{10};

    /// One periodic action of the plan.
    struct PlannedAction {
        unsigned int actionCode;
        std::chrono::seconds period;
        std::chrono::seconds firstDelay;
    };

    /// Registers the handlers of this group in `map` and the three callbacks with the facade;
    /// without `updateManagers` the update action uses UpdateManager.
    ServiceActions(std::weak_ptr<Common::ModuleDependencies> dependencies,
                   std::shared_ptr<ICoreCommunicationSystem> communicationSystem, ActionMap& map,
                   const ActionMapper& mapper, std::weak_ptr<IConfigurationManager> configurationManager,
                   UpdateManagerFactory updateManagers = {});
    ~ServiceActions() override;

    /// The periodic plan a start installs (32012), with the configuration's profile period for 512.
    static std::vector<PlannedAction> StartPlan(std::chrono::minutes configurationPeriod);
    /// The periodic actions 32029 installs again.
    static std::vector<PlannedAction> ReinstalledPlan(std::chrono::minutes configurationPeriod);

    // Callbacks of the communication system.
    void OnNewSendAsyncProcessMessage();
    void OnNewNotifyTask(const Common::ActionParameters& parameters,
                         const Common::TaskRequest::TaskScheduleType& schedule, ProductCodes productCode,
                         unsigned int actionCode);
    void OnNewAgentInstaller(const Common::ActionParameters& parameters, Common::AgentInstallerCodes installerCode);

    // Handlers.
    Common::ActionResponse COREOnInit(Common::ActionParameters& parameters);
    Common::ActionResponse UploadCoreActions(Common::ActionParameters& parameters);
    Common::ActionResponse OnRegisterNow(Common::ActionParameters& parameters);
    Common::ActionResponse SendFiles(Common::ActionParameters& parameters);
    Common::ActionResponse OnSendMessagesInQueue(Common::ActionParameters& parameters);
    Common::ActionResponse DownloadPendingTask(Common::ActionParameters& parameters);
    Common::ActionResponse OnUpdateAgent(Common::ActionParameters& parameters);
    Common::ActionResponse OnUpdateTrayIconStatus(Common::ActionParameters& parameters);
    Common::ActionResponse BroadCastAction(Common::ActionParameters& parameters);
    // Node and messaging checks.
    Common::ActionResponse OnCheckRoutingUrl(Common::ActionParameters& parameters);
    Common::ActionResponse OnCheckConserverSite(Common::ActionParameters& parameters);
    Common::ActionResponse CheckRemoteMessagingSite(Common::ActionParameters& parameters);
    Common::ActionResponse OnStartWebSocketClient(Common::ActionParameters& parameters);
    Common::ActionResponse OnDisconnectWebSocket(Common::ActionParameters& parameters);
    Common::ActionResponse OnGuidChanged(Common::ActionParameters& parameters);

    /// The node settings the node and messaging checks read: the process's communication loader
    /// unless another one is given.
    void SetCommunicationLoader(std::shared_ptr<Common::ICommunicationLoader> loader);
    Common::ActionResponse OnSendAgentLogs(Common::ActionParameters& parameters);
    Common::ActionResponse OnSendKontrelLogs(Common::ActionParameters& parameters);
    Common::ActionResponse OnDeleteOldInventories(Common::ActionParameters& parameters);

    /// Zips `folder`, encrypts the archive and moves it into the outbox as
    /// "<requestId>_<size>.zipcore", then starts an upload; each step's outcome goes to the server
    /// as a log-upload task result. True when the archive reached the outbox.
    bool CompressAndSendFolder(Common::ActionParameters& parameters, const std::filesystem::path& folder,
                               const std::string& requestId);
    /// Replaces the plain-archive limit of the collections (ARCHIVE_SIZE_LIMIT unless set).
    void SetArchiveSizeLimit(std::uint64_t bytes);
    /// Whether a request id may name a file: 1 to REQUEST_ID_MAXIMUM of [A-Za-z0-9._-], not "." or "..".
    static bool IsValidRequestId(const std::string& requestId);

    /// A copy of this group's configuration, taken under its lock.
    Common::AgentConfigurationInfo Configuration() const;

private:
    void ReplacePlan(const std::vector<PlannedAction>& plan, Common::AgentData& data);
    /// Takes the configuration manager's copy as this group's configuration and hands it on to the
    /// module gate, the facade and the tray status (the core's reaction to 32011).
    void UpdateInternalConfiguration();
    /// Reacts to one update result; `retryParameters` carry the attempt state for a retry.
    void ReactToUpdateResult(Common::InstallStatus result, bool byUpdateServer, std::int32_t attempts,
                             Common::ActionParameters& parameters);
    void RetryUpdate(Common::ActionParameters& parameters);
    /// Places one flush HELD_MESSAGES_RETRY from now while queued messages wait in memory.
    void RetryHeldMessages();
    /// The current node settings of the communication loader.
    Common::CommunicationsInfo CurrentNodeSettings();
    /// Starts the hub WebSocket client and drops the push channels.
    void StartWebSocketFallback();
    /// Runs the action of the remote-support module when that module is valid; otherwise logs `text`.
    void RunHelvioAction(unsigned int actionCode, const char* text);
    /// Reads one enrollment answer with a body and sets up its push channel.
    void ApplyRemoteMessaging(const std::string& body);
    /// The two folder collections: 32032 (agent folders) and 32033 (the workstation agent's).
    Common::ActionResponse SendFolder(Common::ActionParameters& parameters, bool workstationAgent);

    std::mutex _broadcastMutex;
    std::mutex _pendingTaskMutex;
    /// One outbox upload and one queue flush at a time; a request during a run (a module's 32015 for
    /// a file it has just placed, a message just queued) makes the run go once more.
    Common::CoalescedRun _uploadRun;
    Common::CoalescedRun _queueRun;
    std::mutex _updateMutex;
    std::mutex _messagingCheckMutex;
    /// Guards the configuration copy of the base.
    mutable std::mutex _configurationMutex;
    IncrementalWaiter _uploadWait;
    /// When the flush placed for messages kept in memory is due; none placed before it is due.
    std::atomic<Common::ActionTimePoint> _heldRetryDue{Common::ActionTimePoint{}};
    /// Written by 522 and read by 523 without a lock: one time value.
    std::atomic<Common::ActionTimePoint> _webSocketDeadline{Common::ActionTimePoint{}};
    mutable std::mutex _loaderMutex;
    std::shared_ptr<Common::ICommunicationLoader> _communicationLoader;
    UpdateManagerFactory _updateManagers;
    std::atomic<std::uint64_t> _archiveSizeLimit{ARCHIVE_SIZE_LIMIT};
};

}  // namespace Korvel::CORE
