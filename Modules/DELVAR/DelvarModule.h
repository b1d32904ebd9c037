#pragma once

#include "Base/Common/Entities/Configuration/DelvarConfigurationInfo.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/IO/IOService.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "Modules/DELVAR/Entities/ExecutionInfo.h"
#include "Modules/DELVAR/Entities/StateInfo.h"
#include "Modules/DELVAR/Performers/PerformerFactory.h"
#include "Modules/DELVAR/Project.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Korvel::Delvar {

/// The software-delivery module (product 8): its action table, the single work queue
/// "DELVAR_QUEUE" on which all project work runs one job at a time, its configuration section and
/// its daily plan.
class DelvarModule : public Korvel::Common::IModule, public Korvel::Common::ActionPerformerBase {
public:
    static constexpr unsigned int CLEAR_EXECUTION_ACTION = 8000;
    static constexpr unsigned int NOTIFY_ACTION = 8001;
    static constexpr unsigned int DOWNLOAD_PACKAGE_ACTION = 8507;
    static constexpr unsigned int EXECUTE_PACKAGE_ACTION = 8508;
    static constexpr unsigned int DELETE_EXECUTION_FILES_ACTION = 8509;
    static constexpr unsigned int DELETE_BACKUP_FILES_ACTION = 8510;
    static constexpr unsigned int REBOOT_MACHINE_ACTION = 8511;
    static constexpr unsigned int SEND_MESSAGE_TO_REBOOT_ACTION = 8512;
    static constexpr unsigned int DELETE_OLD_EXECUTION_FILES_ACTION = 8513;
    static constexpr unsigned int NEW_CONFIGURATION_ACTION = 32011;
    static constexpr unsigned int INIT_ACTION = 32012;

    /// Delay of the first server exchange after an initialisation.
    static constexpr std::chrono::seconds SECONDS_TO_NOTIFY{15};
    /// Period of the daily clean-ups.
    static constexpr std::chrono::seconds SECONDS_IN_A_DAY{86400};
    /// First run of the daily clean-ups after an initialisation.
    static constexpr std::chrono::seconds CLEANUP_FIRST_DELAY{3};
    /// The user-process action that shows a question.
    static constexpr unsigned int SHOW_QUESTION_ACTION = 32026;
    /// The IPC parameter of 32026 that carries the question (Base64 of its JSON text).
    static constexpr const char* PARAMETER_QUESTION_MESSAGE = "QuestionMessage";
    /// The parameter of 8511 that carries the answer ("1" yes, "0" no).
    static constexpr const char* PARAMETER_QUESTION_RESPONSE = "QuestionResponse";
    /// The restart question shown to the users.
    static constexpr const char* RESTART_QUESTION_LABEL =
        "Se ha instalado una nueva actualizacion que requiere reiniciar el dispositivo. \nDesea reiniciar ahora?";
    /// Delay of the next question after a "no" or when nobody is logged in.
    static constexpr std::chrono::seconds RESTART_QUESTION_AGAIN{3600};
    /// Delay of the next question after every session failed to receive it.
    static constexpr std::chrono::seconds DELAY_TO_SHOW_REBOOT_DIALOG{300};
    /// Retries after failed sends before the question is given up.
    static constexpr std::uint16_t MAX_RESTART_QUESTION_RETRIES = 3;
    /// Name of the work queue's thread in the log.
    static constexpr const char* QUEUE_THREAD_NAME = "DELVAR_QUEUE";
    /// Name under which the accepted "delvar" section's text is kept in "DATA".
    static const std::string DELVAR_CONFIGURATION_NAME;

    /// Builds the module and starts its work queue; throws std::bad_weak_ptr when the dependencies
    /// are gone.
    explicit DelvarModule(const std::weak_ptr<Korvel::Common::ModuleDependencies>& dependencies);
    /// Stops the work queue first: jobs not yet started never run.
    ~DelvarModule() override;
    DelvarModule(const DelvarModule&) = delete;
    DelvarModule& operator=(const DelvarModule&) = delete;

    Korvel::Common::ModuleAction GetAction(unsigned int actionCode,
                                           const Korvel::Common::ActionParameters& parameters) override;
    /// None: the module writes no documents for the out folder.
    std::vector<std::string> GetOutputExtensionFiles() override;
    /// Always DELVAR (8).
    ProductCodes GetProductCode() override;

    /// Whether a stored schedule of the code has a text parameter with that name and value.
    bool CheckActionIsAlreadyScheduled(unsigned int actionCode, const std::string& name, const std::string& value);

    /// 8000: queues the removal of one execution from the project map.
    Korvel::Common::ActionResponse OnClearExecution(Korvel::Common::ActionParameters& parameters);
    /// 8001: queues the exchange of project state with the server (one at a time).
    Korvel::Common::ActionResponse DelvarOnNotify(Korvel::Common::ActionParameters& parameters);
    /// 8507: queues the downloads whose time has come (one at a time).
    Korvel::Common::ActionResponse OnDownloadPackageRequest(Korvel::Common::ActionParameters& parameters);
    /// 8508: queues the execution of one downloaded project.
    Korvel::Common::ActionResponse OnExecutePackageRequest(Korvel::Common::ActionParameters& parameters);
    /// 8509: deletion of execution folders whose retention has passed.
    Korvel::Common::ActionResponse OnDeleteExecutionFiles(Korvel::Common::ActionParameters& parameters);
    /// 8510: deletion of old backup files.
    Korvel::Common::ActionResponse OnDeleteBackupFiles(Korvel::Common::ActionParameters& parameters);
    /// 8511: a user's answer to the restart question.
    Korvel::Common::ActionResponse OnRebootMachine(Korvel::Common::ActionParameters& parameters);
    /// 8512: the restart question to the logged-in users.
    Korvel::Common::ActionResponse SendMessageToReboot(Korvel::Common::ActionParameters& parameters);
    /// 8513: deletion of orphan execution folders.
    Korvel::Common::ActionResponse OnDeleteOldExecutionFiles(Korvel::Common::ActionParameters& parameters);
    /// 32011: initialises when needed, then accepts the profile's "delvar" section.
    Korvel::Common::ActionResponse OnNewConfiguration(Korvel::Common::ActionParameters& parameters);
    /// 32012: replaces the schedules, reloads the stored projects and asks for an exchange 15 s later.
    Korvel::Common::ActionResponse DelvarOnInit(Korvel::Common::ActionParameters& parameters);

protected:
    /// Appends a job to the work queue.
    void PostJob(std::function<void()> job);
    /// Queues a job unless one with the same key is queued or running; false when refused.
    bool PostKeyedJob(unsigned int key, std::function<void()> job);
    /// One project per execution handled, by execution id; touched only on the work queue.
    std::map<std::int64_t, std::shared_ptr<Project>> _projects;
    /// The cancelled executions whose 8000 is planned, until that 8000: a rebuild of the map from
    /// the store keeps their cancelled project, they are never run and their 8000 is planned once.
    std::set<std::int64_t> _cancelled;

    // The project cycle: the exchange with the server (8001), the planning of each project's next
    // step, the download (8507), execute (8508) and drop (8000) jobs.
public:
    /// Second 8507 after a failed or premature download job.
    static constexpr std::chrono::seconds SECONDS_TO_RETRY_ON_FAIL{60};
    /// Delay of 8000 after a cancellation.
    static constexpr std::chrono::minutes CANCELLATION_DELAY{1};
    /// Parameter naming the execution of 8000 and 8508.
    static constexpr const char* PARAMETER_EXECUTION_ID = "ExecutionId";

protected:
    /// Job of 8001: the exchange, then the cancellations and the new executions.
    void ProcessRemoteProjectsStatus();
    /// The server's reply to the 8000 message; none when the exchange failed.
    std::optional<StateInfo> GetProjectsStatus();
    /// The 8000 message of the state.
    Korvel::Common::ProcessMessageRequest PrepareRequest(const StateInfo& state);
    /// The state whose cancelations are the pending executions of the store.
    StateInfo GetPendingProjects();
    /// The executions of status 1 or 2 of the store.
    std::vector<ExecutionInfo> GetPendingProjectsFromDatabase();
    void CancelProjects(const StateInfo& state);
    void CreateProjects(const StateInfo& state);
    /// Builds one project per execution (replacing one of the same id), then plans.
    void FillExecutionMap(const std::vector<ExecutionInfo>& executions);
    /// Asks for an exchange and posts the planning job.
    void CreateProjectSchedules();
    /// Posts the exchange keyed 8001.
    void CheckCanceledProject();
    /// Job of 8507.
    void ProcessDownloadRequest();
    bool PerformPackageDownload(std::int64_t executionId, const std::shared_ptr<Project>& project);
    /// Rebuilds the map from the store; true exactly for 11.
    bool ProcessDownloadResult(PackageInfo::Status status);
    /// Job of 8508.
    void ExecuteProject(std::int64_t executionId);
    /// Job of 8000.
    void ClearExecution(std::int64_t executionId);
    /// A one-shot 8000 for the execution after the delay.
    void ScheduleProjectCleanup(std::int64_t executionId, std::chrono::minutes delay);
    /// The 8000 of a cancelled execution, a minute ahead, unless it is planned already.
    void PlanDrop(std::int64_t executionId);
    /// Deletes the stored schedules carrying the execution's id.
    void ClearExecutionSchedules(std::int64_t executionId);
    /// The callback handed to every project.
    Project::ActionCallback ProjectCallback();

private:
    using StatusHandler = std::function<void(std::int64_t, const std::shared_ptr<Project>&)>;
    std::map<std::int32_t, StatusHandler> MakeStatusTable();
    void TriggerIncrementalInventory();
    /// What the planning job does for each last package status.
    std::map<std::int32_t, StatusHandler> _statusTable = MakeStatusTable();

private:
    void CreateSchedules();
    /// Replaces the stored schedule of 8512 by one single run after the delay.
    void ScheduleRestartQuestion(std::chrono::seconds delay);
    void ProcessDatabaseProjects();
    bool ConfigurationHasChanged(const Korvel::Common::AgentConfigurationInfo& configuration);
    void UpdateConfigurationOnDb(const Korvel::Common::AgentConfigurationInfo& configuration);
    std::optional<Korvel::Common::DelvarConfigurationInfo> ConfigurationCopy();

    /// Held for the whole of 32011.
    std::mutex _configurationMutex;
    /// Guards the configuration copy, which 32011 and 32012 may touch at the same time.
    std::mutex _copyMutex;
    std::optional<Korvel::Common::DelvarConfigurationInfo> _configuration;
    std::shared_ptr<PerformerFactory> _performerFactory;
    ActionMap _actionMap;
    /// How often the restart question was asked without an answer.
    std::atomic<std::uint16_t> _restartQuestionAttempts{0};
    /// Declared last: destroyed (stopped and joined) before every member its jobs use.
    Korvel::Common::IO::IOService _queue;
};

}  // namespace Korvel::Delvar
