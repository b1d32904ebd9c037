// The project cycle of the software-delivery module: the exchange with the server, the project
// map, the planning of each project's next step and the jobs of 8000, 8001, 8507 and 8508.
#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/ProcessMessageResponse.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringConverter.h"
#include "Modules/DELVAR/DataSource.h"
#include "Modules/DELVAR/DelvarModule.h"

#include <boost/format.hpp>

#include <sstream>
#include <stdexcept>

namespace Korvel::Delvar {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;

namespace {

constexpr const char* ALREADY_RUNNING = "Already running";
constexpr unsigned int INCREMENTAL_INVENTORY_BROADCAST = 32023;
constexpr unsigned int CORE_BROADCAST_ACTION = 32010;

// The execution id of an 8000 or 8508 request: the whole text as a decimal number, else throws.
// The id travels as text; a stored schedule keeps only the wide-text kind, an in-memory request may
// carry either.
std::int64_t ExecutionIdOf(ActionParameters& parameters) {
    auto value = parameters.GetMap().at(DelvarModule::PARAMETER_EXECUTION_ID);
    const auto* narrow = boost::get<std::string>(&value);
    const std::string text = narrow ? *narrow : boost::get<wxString>(value).utf8_string();
    const auto id = Korvel::Common::Conversions::StringConverter::ParseInteger<std::int64_t>(text);
    if (!id) throw std::invalid_argument("ExecutionId is not a decimal number: " + text);
    return *id;
}

ActionParameters ExecutionParameters(std::int64_t executionId) {
    ActionParameters parameters;
    parameters.Set<wxString>(DelvarModule::PARAMETER_EXECUTION_ID, wxString(std::to_string(executionId)));
    return parameters;
}

}  // namespace

ActionResponse DelvarModule::OnClearExecution(ActionParameters& parameters) {
    if (!parameters.Exist(PARAMETER_EXECUTION_ID)) {
        KLOG_ERR("Missing execution id");
        return ActionResponse();
    }
    const auto executionId = ExecutionIdOf(parameters);
    PostJob([this, executionId] { ClearExecution(executionId); });
    return ActionResponse();
}

ActionResponse DelvarModule::DelvarOnNotify(ActionParameters&) {
    CheckCanceledProject();
    return ActionResponse();
}

ActionResponse DelvarModule::OnDownloadPackageRequest(ActionParameters&) {
    if (!PostKeyedJob(DOWNLOAD_PACKAGE_ACTION, [this] { ProcessDownloadRequest(); })) KLOG_DBG(ALREADY_RUNNING);
    return ActionResponse();
}

ActionResponse DelvarModule::OnExecutePackageRequest(ActionParameters& parameters) {
    if (!parameters.Exist(PARAMETER_EXECUTION_ID)) {
        KLOG_WRN("Missing execution id");
        PostJob([this] { CreateProjectSchedules(); });
        return ActionResponse();
    }
    const auto executionId = ExecutionIdOf(parameters);
    PostJob([this, executionId] { ExecuteProject(executionId); });
    return ActionResponse();
}

std::map<std::int32_t, DelvarModule::StatusHandler> DelvarModule::MakeStatusTable() {
    const StatusHandler downloading = [this](std::int64_t, const std::shared_ptr<Project>& project) {
        RunOneShotAction(DOWNLOAD_PACKAGE_ACTION,
                         std::chrono::seconds(project->GetExecutionInfo().GetPendingSecondsToDownload()), nullptr);
    };
    return {
        {PackageInfo::COPIED,
         [this](std::int64_t id, const std::shared_ptr<Project>& project) {
             auto parameters = ExecutionParameters(id);
             RunOneShotAction(EXECUTE_PACKAGE_ACTION,
                              std::chrono::seconds(project->GetExecutionInfo().GetPendingSecondsToExecute()),
                              &parameters);
         }},
        {PackageInfo::DOWNLOADING, downloading},
        {PackageInfo::INITIAL, downloading},
        {PackageInfo::DOWNLOAD_ERROR,
         [this](std::int64_t, const std::shared_ptr<Project>& project) {
             RunOneShotAction(DOWNLOAD_PACKAGE_ACTION, std::chrono::minutes(project->GetExecutionInfo().retryInterval),
                              nullptr);
         }},
        {PackageInfo::CANCELLED, [this](std::int64_t id, const std::shared_ptr<Project>&) { PlanDrop(id); }},
        {PackageInfo::DOWNLOAD_GIVEN_UP,
         [](std::int64_t id, const std::shared_ptr<Project>&) {
             KLOG_DBG(boost::format("The project %1% has a package with max download attempts reached") % id);
         }},
    };
}

Project::ActionCallback DelvarModule::ProjectCallback() {
    return [this](unsigned int code, std::chrono::seconds delay, ActionParameters* parameters) {
        RunOneShotAction(code, delay, parameters);
    };
}

void DelvarModule::CheckCanceledProject() {
    if (!PostKeyedJob(NOTIFY_ACTION, [this] { ProcessRemoteProjectsStatus(); })) KLOG_INF(ALREADY_RUNNING);
}

void DelvarModule::ProcessRemoteProjectsStatus() {
    const auto state = GetProjectsStatus();
    if (!state) {
        KLOG_DET("Unable get GetProjectsStatus");
        return;
    }
    CancelProjects(*state);
    CreateProjects(*state);
}

std::vector<ExecutionInfo> DelvarModule::GetPendingProjectsFromDatabase() {
    return DataSource(_dataBase).GetPendingOrExecution();
}

StateInfo DelvarModule::GetPendingProjects() {
    StateInfo state;
    for (const auto& execution : GetPendingProjectsFromDatabase()) {
        CanceledExecutionInfo cancelation;
        cancelation.id = execution.id;
        cancelation.projectId = execution.projectId;
        state.cancelations.push_back(cancelation);
    }
    return state;
}

Korvel::Common::ProcessMessageRequest DelvarModule::PrepareRequest(const StateInfo& state) {
    std::ostringstream text;
    text << state;
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = CLEAR_EXECUTION_ACTION;
    request.applicationCode = DELVAR;
    request.message = wxString::FromUTF8(text.str());
    request.guid = std::shared_ptr<Korvel::Common::IIdentificationSystem>(_identificationSystem)->GetGuid();
    return request;
}

std::optional<StateInfo> DelvarModule::GetProjectsStatus() {
    const auto request = PrepareRequest(GetPendingProjects());
    // The GUID is a credential: the line shows the request without it.
    auto shown = request;
    shown.guid.reset();
    KLOG_DBG(boost::format("About to send async message %1%") % static_cast<std::string>(shown));
    Korvel::Common::ProcessMessageResponse response;
    const auto communication = std::shared_ptr<Korvel::Common::ICommunicationSystem>(_communicationSystem);
    if (!communication->SendProcessMessage(request, response)) {
        KLOG_ERR("No comunication with node");
        return std::nullopt;
    }
    return StateInfo(std::string(response.message.utf8_str()));
}

void DelvarModule::CancelProjects(const StateInfo& state) {
    if (state.cancelations.empty()) {
        KLOG_DBG("There aren't projects to cancel.");
        return;
    }
    KLOG_INF(boost::format("%1% executions to cancel") % state.cancelations.size());
    for (const auto& cancelation : state.cancelations) {
        const auto found = _projects.find(cancelation.id);
        if (found == _projects.end()) {
            KLOG_DBG(boost::format("The project %1% does not exist") % cancelation.id);
        } else if (found->second->GetExecutionInfo().status == ExecutionInfo::CANCELLED) {
            KLOG_DBG(boost::format("The project %1% is already cancelled") % cancelation.id);
        } else {
            found->second->Cancel();
            PlanDrop(cancelation.id);
        }
    }
}

void DelvarModule::CreateProjects(const StateInfo& state) {
    if (state.executions.empty()) {
        KLOG_DBG("There aren't any executions to save");
        return;
    }
    KLOG_INF(boost::format("%1% projects downloaded ") % state.executions.size());
    FillExecutionMap(state.executions);
}

void DelvarModule::FillExecutionMap(const std::vector<ExecutionInfo>& executions) {
    for (const auto& execution : executions) {
        const auto replaced = _projects.find(execution.id);
        if (replaced != _projects.end()) {
            // The store does not know of a cancellation: the cancelled project stays until its 8000.
            if (_cancelled.contains(execution.id)) {
                KLOG_DBG(boost::format("The project %1% was cancelled, it is kept until it is dropped") % execution.id);
                continue;
            }
            // A job may still hold the old project; its rows are the new one's from now on.
            replaced->second->Superseded();
            _projects.erase(replaced);
        }
        auto project = std::make_shared<Project>(execution, _communicationSystem, _dataBase, _identificationSystem,
                                                 _performerFactory, ProjectCallback());
        if (project->GetExecutionInfo().status == ExecutionInfo::CANCELLED) {
            // Cancelled before a stop: the reports that did not go out go now, then it is dropped.
            project->Cancel();
            _projects[execution.id] = std::move(project);
            PlanDrop(execution.id);
            continue;
        }
        project->VerifyExecutionInfo();
        _projects[execution.id] = std::move(project);
    }
    CreateProjectSchedules();
}

void DelvarModule::CreateProjectSchedules() {
    CheckCanceledProject();
    PostJob([this] {
        for (const auto& [id, project] : _projects) {
            const auto handler = _statusTable.find(project->GetPackageLastStatus());
            if (handler == _statusTable.end()) {
                KLOG_DBG("Project has unknown status");
                continue;
            }
            // One project's failure plans nothing for it; the later ones are still planned.
            try {
                handler->second(id, project);
            } catch (const std::exception& error) {
                KLOG_ERR(boost::format("Planning of execution %1% failed: %2%") % id % error.what());
            }
        }
    });
}

void DelvarModule::ProcessDownloadRequest() {
    try {
        std::vector<std::int64_t> finished;
        for (const auto& [id, project] : std::map(_projects)) {
            KLOG_DBG(boost::format("Processing download request for project: %1%") % id);
            const auto& execution = project->GetExecutionInfo();
            if (execution.status == ExecutionInfo::DOWNLOADING && execution.GetPendingSecondsToDownload() == 0) {
                KLOG_DBG(boost::format("About to download project: %1%") % id);
                PerformPackageDownload(id, project);
                const auto current = _projects.find(id);
                const auto& now = current == _projects.end() ? project : current->second;
                if (now->GetExecutionInfo().status == ExecutionInfo::FAILED) {
                    KLOG_DBG(boost::format("Project: %1% not dowload, execute With errors ") % id);
                    finished.push_back(id);
                }
            } else if (execution.status == ExecutionInfo::CANCELLED) {
                KLOG_DBG(boost::format("Cancelling project: %1%") % id);
                PlanDrop(id);
            } else {
                KLOG_DBG(boost::format("The download time doesn't match schedulling again, project: %1%") % id);
                RunOneShotAction(DOWNLOAD_PACKAGE_ACTION, SECONDS_TO_RETRY_ON_FAIL, nullptr);
            }
        }
        for (const auto id : finished) _projects.erase(id);
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
        RunOneShotAction(DOWNLOAD_PACKAGE_ACTION, SECONDS_TO_RETRY_ON_FAIL, nullptr);
    }
}

bool DelvarModule::PerformPackageDownload(std::int64_t executionId, const std::shared_ptr<Project>& project) {
    if (!project) return false;
    if (project->Running()) {
        KLOG_ERR(boost::format("The download %1% is running!") % executionId);
        return false;
    }
    return ProcessDownloadResult(project->Download());
}

bool DelvarModule::ProcessDownloadResult(PackageInfo::Status status) {
    FillExecutionMap(GetPendingProjectsFromDatabase());
    if (status != PackageInfo::COPIED && status != PackageInfo::CANCELLED && status != PackageInfo::DOWNLOAD_GIVEN_UP &&
        status != PackageInfo::DOWNLOAD_ERROR)
        KLOG_ERR("Error in download status");
    return status == PackageInfo::COPIED;
}

void DelvarModule::ExecuteProject(std::int64_t executionId) {
    KLOG_INF(boost::format("About to execute project with execution id %1%") % executionId);
    const auto found = _projects.find(executionId);
    if (found == _projects.end()) {
        KLOG_DBG(boost::format("No project with id %1% to be executed") % executionId);
        return;
    }
    if (_cancelled.contains(executionId) || found->second->GetExecutionInfo().status == ExecutionInfo::CANCELLED) {
        KLOG_INF(boost::format("Execution %1% was cancelled, it is not executed") % executionId);
        return;
    }
    const auto project = found->second;
    project->Execute();
    if (project->GetExecutionInfo().status == ExecutionInfo::COMPLETED) TriggerIncrementalInventory();
    if (project->MustReboot()) {
        ActionParameters none;
        (void)SendMessageToReboot(none);
    }
    _projects.erase(executionId);
    ClearExecutionSchedules(executionId);
}

void DelvarModule::TriggerIncrementalInventory() {
    const auto coreModule = _coreModule.lock();
    const auto actionSystem = _actionSystem.lock();
    if (!coreModule || !actionSystem) {
        KLOG_ERR("Unable to trigger incremental inventory, coreModule or actionSystem is null");
        return;
    }
    ActionParameters parameters;
    parameters.Set<std::uint32_t>(PARAMETER_BROADCAST_ACTION_CODE, INCREMENTAL_INVENTORY_BROADCAST);
    actionSystem->RunActionAsync(coreModule->GetAction(CORE_BROADCAST_ACTION, parameters));
    KLOG_INF("Package executed successfully, triggering incremental inventory");
}

void DelvarModule::ClearExecution(std::int64_t executionId) {
    _cancelled.erase(executionId);
    if (_projects.erase(executionId) == 0) {
        KLOG_WRN(boost::format("Execution %1% not found") % executionId);
        return;
    }
    ClearExecutionSchedules(executionId);
    KLOG_INF(boost::format("Execution %1% cancelled successfully") % executionId);
}

void DelvarModule::ScheduleProjectCleanup(std::int64_t executionId, std::chrono::minutes delay) {
    KLOG_INF(boost::format("The project %1% will be cancelled!") % executionId);
    auto parameters = ExecutionParameters(executionId);
    RunOneShotAction(CLEAR_EXECUTION_ACTION, delay, &parameters);
}

void DelvarModule::PlanDrop(std::int64_t executionId) {
    if (!_cancelled.insert(executionId).second) {
        KLOG_DBG(boost::format("The drop of execution %1% is already planned") % executionId);
        return;
    }
    ScheduleProjectCleanup(executionId, CANCELLATION_DELAY);
}

void DelvarModule::ClearExecutionSchedules(std::int64_t executionId) {
    const auto ids =
        Korvel::Common::V2::DataBase::GetSchedulesParameterIds(PARAMETER_EXECUTION_ID, std::to_string(executionId));
    if (ids.empty()) return;
    Korvel::Common::V2::DataBase::DeleteSchedulesParametersIds(ids);
    Korvel::Common::V2::DataBase::DeleteSchedulesIds(ids);
}

}  // namespace Korvel::Delvar
