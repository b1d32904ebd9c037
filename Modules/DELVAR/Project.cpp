#include "Modules/DELVAR/Project.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/DeliveryFolder.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Modules/DELVAR/DataSource.h"

#include <boost/format.hpp>

namespace Korvel::Delvar {

namespace {

constexpr unsigned int DELETE_EXECUTION_FILES_ACTION = 8509;
constexpr std::uint8_t DAYS_TO_KEEP_ON_ERROR = 15;
constexpr std::uint8_t DAYS_TO_KEEP_UPDATE = 5;
constexpr const char* INCONSISTENT_PROJECT =
    "Project does not match with execution information. Project information could be wrong, please check packages "
    "orders among other settings.";

}  // namespace

Project::Project(const ExecutionInfo& execution,
                 const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication,
                 std::weak_ptr<Korvel::Common::IDataBase> database,
                 std::weak_ptr<Korvel::Common::IIdentificationSystem> identification,
                 std::weak_ptr<PerformerFactory> performerFactory, ActionCallback callback)
    : _execution(execution),
      _database(std::move(database)),
      _identification(std::move(identification)),
      _performerFactory(std::move(performerFactory)),
      _callback(std::move(callback)) {
    if (_execution.status == ExecutionInfo::NOT_HANDLED) _execution.status = ExecutionInfo::DOWNLOADING;
    Save();
    for (auto info : _execution.packages) {
        info.projectId = _execution.projectId;
        info.executionId = _execution.id;
        _packages[static_cast<std::int32_t>(info.order)] =
            std::make_shared<Package>(info, GetDownloadDirectory(), GetExecutionDirectory(_execution.id), communication,
                                      _database, _identification, _performerFactory);
    }
}

Project::~Project() {
    try {
        _packages.clear();
        if (!_superseded) ClearCompleteExecution();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unhandled exception %1%") % error.what());
    } catch (...) {
        KLOG_ERR("Unhandled exception");
    }
}

std::filesystem::path Project::GetDownloadDirectory() {
    return Korvel::Common::Paths(Korvel::Common::Paths::Temp).AppData() / "Downloads" / "Package";
}

std::filesystem::path Project::GetExecutionDirectory(std::int64_t executionId) {
    return Korvel::Common::DeliveryFolder() / "Executions" / std::to_string(executionId);
}

std::filesystem::path Project::GetFormerExecutionDirectory(std::int64_t executionId) {
    return Korvel::Common::Paths(Korvel::Common::Paths::Temp).AppData() / "Executions" / std::to_string(executionId);
}

void Project::Save() { DataSource(_database).SaveExecution(_execution); }

void Project::VerifyExecutionInfo() {
    if (_packages.size() == _execution.packages.size()) return;
    _execution.status = ExecutionInfo::FAILED;
    Save();
    AnalizeExecutionResults(ExecutionInfo::FAILED);
    for (auto& [order, package] : _packages) {
        package->SetAndSendPackageStatus(_execution, PackageInfo::EXECUTED_WITH_ERRORS, INCONSISTENT_PROJECT);
        package->Save();
    }
}

PackageInfo::Status Project::Download() {
    _running = true;
    auto result = PackageInfo::DOWNLOAD_ERROR;
    for (auto& [order, package] : _packages) {
        if (ProcessCancelledPackage(*package, ExecutionInfo::DOWNLOADING)) {
            result = PackageInfo::CANCELLED;
            break;
        }
        const auto status = package->GetPackageInfo().status;
        if (status != PackageInfo::INITIAL && status != PackageInfo::DOWNLOADING &&
            status != PackageInfo::DOWNLOAD_ERROR)
            continue;
        result = package->Download(_execution);
        package->Save();
        if (result == PackageInfo::DOWNLOAD_ERROR) {
            KLOG_WRN(boost::format("Package %1% could not be downloaded") % order);
        } else if (result == PackageInfo::DOWNLOAD_GIVEN_UP) {
            KLOG_WRN(boost::format("Package %1% could not be downloaded, execute with errors") % order);
            _execution.status = ExecutionInfo::FAILED;
            AnalizeExecutionResults(ExecutionInfo::FAILED);
            break;
        } else {
            KLOG_DET(boost::format("Package %1% has been downloaded") % order);
        }
    }
    _running = false;
    Save();
    return result;
}

void Project::Execute() {
    _running = true;
    auto outcome = ExecutionInfo::COMPLETED;
    for (auto& [order, package] : _packages) {
        if (ProcessCancelledPackage(*package, ExecutionInfo::EXECUTING)) break;
        const auto status = package->Execute(_execution);
        UpdateExecutionPackages(status);
        if (status == PackageInfo::EXECUTED_WITH_ERRORS) {
            outcome = ExecutionInfo::FAILED;
            KLOG_DBG(boost::format("Package %1% was executed with errors") % order);
            break;
        }
        if (status == PackageInfo::TIMED_OUT) {
            outcome = ExecutionInfo::INTERRUPTED;
            KLOG_DBG(boost::format("Package %1% was not executed due to timeout") % order);
            break;
        }
    }
    AnalizeExecutionResults(outcome);
    Save();
    _running = false;
}

void Project::Cancel() {
    // Stored before anything is reported: from here on no start of the module runs it, and the
    // next start finishes the reports and drops it.
    _execution.status = ExecutionInfo::CANCELLED;
    Save();
    for (auto& [order, package] : _packages) package->Cancel(_execution);
    KLOG_DBG("Project has been cancelled");
}

bool Project::MustReboot() const {
    for (const auto& [order, package] : _packages)
        if (package->MustReboot()) return true;
    return false;
}

PackageInfo::Status Project::GetPackageLastStatus() const {
    std::map<std::int32_t, std::size_t> counts;
    for (const auto& package : _execution.packages) ++counts[package.status];
    const auto any = [&counts](PackageInfo::Status status) { return counts[status] > 0; };
    if (_execution.status == ExecutionInfo::CANCELLED || any(PackageInfo::CANCELLED)) return PackageInfo::CANCELLED;
    if (any(PackageInfo::DOWNLOAD_GIVEN_UP)) return PackageInfo::DOWNLOAD_GIVEN_UP;
    if (any(PackageInfo::INITIAL) || any(PackageInfo::DOWNLOADING)) return PackageInfo::INITIAL;
    if (any(PackageInfo::DOWNLOAD_ERROR)) return PackageInfo::DOWNLOAD_ERROR;
    return PackageInfo::COPIED;
}

void Project::AnalizeExecutionResults(ExecutionInfo::Status status) {
    _execution.status = status;
    bool isError = false;
    switch (status) {
        case ExecutionInfo::FAILED:
            KLOG_ERR(boost::format("There was an error trying to complete the execution: %1% ") % _execution.id);
            isError = true;
            break;
        case ExecutionInfo::INTERRUPTED:
            KLOG_ERR(boost::format("Project was interrupted: %1% ") % _execution.id);
            isError = true;
            break;
        case ExecutionInfo::COMPLETED:
            KLOG_INF(boost::format("Project execution completed sucessfully. Scheduling the deletion of files %1% ") %
                     _execution.id);
            break;
        default:
            KLOG_ERR(boost::format("Unknown execution status: %1% on project: %2% ") % status % _execution.id);
            break;
    }
    SaveCleanup(_execution.id, isError);
}

bool Project::ProcessCancelledPackage(Package& package, ExecutionInfo::Status status) {
    if (_execution.status != ExecutionInfo::CANCELLED) {
        _execution.status = status;
        return false;
    }
    KLOG_INF("The execution was cancelled, the project will be cancelled!");
    package.SendPackageStatus(_execution, PackageInfo::CANCELLED);
    ClearCompleteExecution();
    return true;
}

void Project::UpdateExecutionPackages(PackageInfo::Status status) {
    if (_execution.projectType != ExecutionInfo::UPDATE) {
        KLOG_DBG("This is not an update project.");
        return;
    }
    KLOG_DBG("About to update all packages of this update");
    for (auto& [order, package] : _packages) package->UpdatePackageStatus(status);
}

void Project::SaveCleanup(std::int64_t executionId, bool isError) {
    CleanupInfo cleanup;
    cleanup.executionId = static_cast<std::uint64_t>(executionId);
    cleanup.executionTime = Korvel::Common::Platform::Clock().Now();
    cleanup.executionFolder = GetExecutionDirectory(executionId);
    cleanup.daysToKeep = isError                                           ? DAYS_TO_KEEP_ON_ERROR
                         : _execution.projectType == ExecutionInfo::UPDATE ? DAYS_TO_KEEP_UPDATE
                                                                           : 0;
    DataSource(_database).SaveCleanup(cleanup);
    if (!isError && _callback) _callback(DELETE_EXECUTION_FILES_ACTION, std::chrono::seconds(0), nullptr);
}

void Project::ClearCompleteExecution() {
    const auto status = _execution.status;
    if (status == ExecutionInfo::COMPLETED || status == ExecutionInfo::FAILED || status == ExecutionInfo::CANCELLED) {
        DataSource(_database).DeleteExecution(_execution.id);
        return;
    }
    KLOG_INF(boost::format("Execution %1% will be not deleted in database, it will be deleted when complete!") %
             _execution.id);
}

}  // namespace Korvel::Delvar
