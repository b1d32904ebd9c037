#include "Modules/DELVAR/DelvarModule.h"

#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/QuestionDialogInfo.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/DeliveryFolder.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/RebootManager.h"
#include "Base/Common/Util/StringConverter.h"
#include "Modules/DELVAR/DataSource.h"
#include "Modules/DELVAR/ExecutionCleaner.h"

#include <wx/string.h>
#include <boost/format.hpp>
#include <boost/variant/get.hpp>

#include <sstream>
#include <thread>

namespace Korvel::Delvar {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::AgentConfigurationInfo;
using Korvel::Common::AgentData;
using Korvel::Common::ModuleAction;
using Korvel::Common::ModuleDependencies;

const std::string DelvarModule::DELVAR_CONFIGURATION_NAME = "DELVAR_" + Korvel::Common::COMMON_PARAMETER_CONFIGURATION;

namespace {

constexpr const char* DATA_TABLE = "DATA";
// The user process leaves the module in its created state: no schedule, no table.
constexpr const char* USER_PROCESS_NOTE = "Module DELVAR runs only in the service";

// The clean-ups of the service's temporary and delivery folders.
ExecutionCleaner Cleaner() {
    return ExecutionCleaner(Korvel::Common::Paths(Korvel::Common::Paths::Temp).AppData(),
                            Korvel::Common::DeliveryFolder());
}

std::string SectionText(const Korvel::Common::DelvarConfigurationInfo& section) {
    std::ostringstream text;
    text << section;
    return text.str();
}

}  // namespace

DelvarModule::DelvarModule(const std::weak_ptr<ModuleDependencies>& dependencies)
    : ActionPerformerBase(
          DELVAR,
          [this](unsigned int actionCode, const ActionParameters& parameters) {
              return this->GetAction(actionCode, parameters);
          },
          dependencies) {
    KLOG_ENTER();
    _configuration = std::shared_ptr<ModuleDependencies>(dependencies)->configuration.delvar;

    CreateActionRunner(_actionMap, CLEAR_EXECUTION_ACTION, &DelvarModule::OnClearExecution, this);
    CreateActionRunner(_actionMap, NOTIFY_ACTION, &DelvarModule::DelvarOnNotify, this);
    CreateActionRunner(_actionMap, DOWNLOAD_PACKAGE_ACTION, &DelvarModule::OnDownloadPackageRequest, this);
    CreateActionRunner(_actionMap, EXECUTE_PACKAGE_ACTION, &DelvarModule::OnExecutePackageRequest, this);
    CreateActionRunner(_actionMap, DELETE_EXECUTION_FILES_ACTION, &DelvarModule::OnDeleteExecutionFiles, this);
    CreateActionRunner(_actionMap, DELETE_BACKUP_FILES_ACTION, &DelvarModule::OnDeleteBackupFiles, this);
    CreateActionRunner(_actionMap, REBOOT_MACHINE_ACTION, &DelvarModule::OnRebootMachine, this);
    CreateActionRunner(_actionMap, SEND_MESSAGE_TO_REBOOT_ACTION, &DelvarModule::SendMessageToReboot, this);
    CreateActionRunner(_actionMap, DELETE_OLD_EXECUTION_FILES_ACTION, &DelvarModule::OnDeleteOldExecutionFiles, this);
    CreateActionRunner(_actionMap, NEW_CONFIGURATION_ACTION, &DelvarModule::OnNewConfiguration, this);
    CreateActionRunner(_actionMap, INIT_ACTION, &DelvarModule::DelvarOnInit, this);

    _queue.Start();
    _queue.Post([] {
        Korvel::Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), QUEUE_THREAD_NAME);
    });
    KLOG_EXIT();
}

DelvarModule::~DelvarModule() {
    KLOG_ENTER();
    _queue.Stop();
    KLOG_EXIT();
}

ModuleAction DelvarModule::GetAction(unsigned int actionCode, const ActionParameters& parameters) {
    return ActionPerformerBase::GetAction(actionCode, parameters, _actionMap);
}

std::vector<std::string> DelvarModule::GetOutputExtensionFiles() { return {}; }

ProductCodes DelvarModule::GetProductCode() { return DELVAR; }

bool DelvarModule::CheckActionIsAlreadyScheduled(unsigned int actionCode, const std::string& name,
                                                 const std::string& value) {
    return !Korvel::Common::V2::DataBase::GetSchedulesParameterIdsByActionCode(static_cast<std::int32_t>(actionCode),
                                                                               name, value)
                .empty();
}

void DelvarModule::PostJob(std::function<void()> job) { _queue.Post(std::move(job)); }

bool DelvarModule::PostKeyedJob(unsigned int key, std::function<void()> job) {
    return _queue.Post(static_cast<int>(key), std::move(job));
}

ActionResponse DelvarModule::OnDeleteExecutionFiles(ActionParameters&) {
    PostJob([this] {
        DataSource store(_dataBase);
        Cleaner().DeleteDueExecutionFolders(store);
    });
    return ActionResponse();
}

ActionResponse DelvarModule::OnDeleteBackupFiles(ActionParameters&) {
    PostJob([] { Cleaner().DeleteOldBackupFiles(); });
    return ActionResponse();
}

ActionResponse DelvarModule::OnRebootMachine(ActionParameters& parameters) {
    KLOG_ENTER();
    if (!parameters.Exist(PARAMETER_QUESTION_RESPONSE)) {
        KLOG_ERR("No parameter PARAMETER_QUESTION_RESPONSE on message");
        return ActionResponse();
    }
    std::string answer;
    try {
        answer = parameters.Get<wxString>(PARAMETER_QUESTION_RESPONSE).utf8_string();
    } catch (const boost::bad_get&) {
        // Not a text: read as no answer.
    }
    const auto number = Korvel::Common::Conversions::StringConverter::ParseInteger<std::int64_t>(answer);
    if (number && *number != 0) {
        KLOG_INF("The user responded that the system should be restarted");
        if (!Korvel::Common::RebootManager().RebootSystem()) KLOG_ERR("Can not reboot system");
    } else {
        KLOG_INF(
            "The user responded that the system should not be restarted; the restart message will be rescheduled in "
            "1 hour.");
        ScheduleRestartQuestion(RESTART_QUESTION_AGAIN);
    }
    KLOG_EXIT();
    return ActionResponse();
}

ActionResponse DelvarModule::SendMessageToReboot(ActionParameters&) {
    KLOG_ENTER();
    const std::shared_ptr<Korvel::Common::ICommunicationIPC> ipc =
        std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem);
    const auto users = ipc->GetUsersList();
    if (users.empty()) {
        KLOG_ERR("Unable to get an user to send reboot message");
        ScheduleRestartQuestion(RESTART_QUESTION_AGAIN);
        return ActionResponse();
    }
    Korvel::Common::QuestionDialogInfo question;
    question.label = RESTART_QUESTION_LABEL;
    question.replyMessage.productCode = DELVAR;
    question.replyMessage.actionCode = static_cast<std::int32_t>(REBOOT_MACHINE_ACTION);
    const Korvel::Common::IPCMessage message(0, static_cast<std::int32_t>(SHOW_QUESTION_ACTION),
                                             PARAMETER_QUESTION_MESSAGE,
                                             ::Base64Encode(static_cast<std::string>(question)));
    bool delivered = false;
    for (const auto& [sessionId, session] : users) {  // the map runs in ascending session id
        const bool sent = ipc->IPCSendMessage(message, sessionId);
        delivered = delivered || sent;
        KLOG_INF(boost::format("Sending IPC Message to sid %1%, IPC result %2% size %3%") % sessionId % sent %
                 users.size());
    }
    if (delivered) {
        _restartQuestionAttempts = 0;
        return ActionResponse();
    }
    KLOG_WRN("Unable to send reboot message to users");
    if (_restartQuestionAttempts >= MAX_RESTART_QUESTION_RETRIES) {
        KLOG_WRN("It was not possible to send message to user");
        _restartQuestionAttempts = 0;
        return ActionResponse();
    }
    KLOG_INF("Retrying in 5 minutes");
    ScheduleRestartQuestion(DELAY_TO_SHOW_REBOOT_DIALOG);
    ++_restartQuestionAttempts;
    KLOG_EXIT();
    return ActionResponse();
}

void DelvarModule::ScheduleRestartQuestion(std::chrono::seconds delay) {
    AgentData data(_dataBase, DATA_TABLE);
    ReplacePeriodicAction(SEND_MESSAGE_TO_REBOOT_ACTION, data, std::chrono::seconds(0), delay);
}

ActionResponse DelvarModule::OnDeleteOldExecutionFiles(ActionParameters&) {
    PostJob([this] {
        DataSource store(_dataBase);
        Cleaner().DeleteOrphanExecutionFolders(store);
    });
    return ActionResponse();
}

std::optional<Korvel::Common::DelvarConfigurationInfo> DelvarModule::ConfigurationCopy() {
    std::lock_guard lock(_copyMutex);
    return _configuration;
}

ActionResponse DelvarModule::DelvarOnInit(ActionParameters&) {
    KLOG_ENTER();
    _initialized = true;
    if (_codeMode == Korvel::Common::USER_MODE) {
        KLOG_INF(USER_PROCESS_NOTE);
        return ActionResponse();
    }
    // The projects read the factory on the work queue: it is replaced there too.
    PostJob([this] { _performerFactory = std::make_shared<PerformerFactory>(); });
    CreateSchedules();
    ProcessDatabaseProjects();
    RunOneShotAction(NOTIFY_ACTION, SECONDS_TO_NOTIFY, nullptr);
    KLOG_EXIT();
    return ActionResponse();
}

void DelvarModule::CreateSchedules() {
    AgentData data(_dataBase, DATA_TABLE);
    const auto configuration = ConfigurationCopy();
    if (!configuration) {
        KLOG_ERR("No valid configuration set for DELVAR, schedule creation skipped");
    } else if (configuration->synchronization) {
        ReplacePeriodicAction(NOTIFY_ACTION, data, &*configuration->synchronization);
    }
    // A pending restart question does not survive an initialisation.
    DeleteAction(SEND_MESSAGE_TO_REBOOT_ACTION, data);
    for (const unsigned int code :
         {DELETE_EXECUTION_FILES_ACTION, DELETE_BACKUP_FILES_ACTION, DELETE_OLD_EXECUTION_FILES_ACTION})
        ReplacePeriodicAction(code, data, SECONDS_IN_A_DAY, CLEANUP_FIRST_DELAY);
    KLOG_INF("Module schedules replaced");
}

void DelvarModule::ProcessDatabaseProjects() {
    PostJob([this] {
        auto executions = GetPendingProjectsFromDatabase();
        KLOG_INF(boost::format("Pending executions read from the store: %1%") % executions.size());
        // A cancellation stored before the stop: its project comes back only to be dropped.
        for (auto& cancelled : DataSource(_dataBase).GetCancelledExecutions())
            executions.push_back(std::move(cancelled));
        FillExecutionMap(executions);
    });
}

ActionResponse DelvarModule::OnNewConfiguration(ActionParameters& parameters) {
    KLOG_ENTER();
    if (!parameters.Exist(Korvel::Common::COMMON_PARAMETER_CONFIGURATION)) return ActionResponse();
    if (_codeMode == Korvel::Common::USER_MODE) {
        KLOG_INF(USER_PROCESS_NOTE);
        return ActionResponse();
    }
    std::lock_guard lock(_configurationMutex);
    if (!_initialized) (void)DelvarOnInit(parameters);
    const auto configuration = parameters.Get<AgentConfigurationInfo>(Korvel::Common::COMMON_PARAMETER_CONFIGURATION);
    KLOG_INF("Applying new configuration to module");
    if (ConfigurationHasChanged(configuration)) {
        KLOG_INF("Configuration has changed");
        UpdateConfigurationOnDb(configuration);
    }
    KLOG_EXIT();
    return ActionResponse();
}

bool DelvarModule::ConfigurationHasChanged(const AgentConfigurationInfo& configuration) {
    if (!configuration.delvar) {
        KLOG_ERR("Missing DELVAR configuration");
        return false;
    }
    AgentData data(_dataBase, DATA_TABLE);
    const auto stored = data.GetOptionalString(DELVAR_CONFIGURATION_NAME);
    return !stored || *stored != SectionText(*configuration.delvar);
}

void DelvarModule::UpdateConfigurationOnDb(const AgentConfigurationInfo& configuration) {
    if (!configuration.delvar) return;
    const auto& section = *configuration.delvar;
    AgentData data(_dataBase, DATA_TABLE);
    if (!data.SetString(DELVAR_CONFIGURATION_NAME, SectionText(section))) {
        KLOG_ERR("Error saving the new configuration");
    } else {
        std::lock_guard lock(_copyMutex);
        _configuration = section;
    }
    if (!section.synchronization) {
        KLOG_INF("Notification action not replaced");
    } else {
        ReplacePeriodicAction(NOTIFY_ACTION, data, &*section.synchronization);
        KLOG_INF("Notification action replaced");
    }
}

}  // namespace Korvel::Delvar
