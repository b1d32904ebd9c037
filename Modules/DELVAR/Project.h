#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Modules/DELVAR/Entities/ExecutionInfo.h"
#include "Modules/DELVAR/Package.h"
#include "Modules/DELVAR/Performers/PerformerFactory.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace Korvel::Delvar {

/// One software-delivery execution with a Package per package: walks them in order to download
/// and to execute, keeps the execution's status, records the clean-up of its folder and deletes
/// its rows once it is finished.
class Project {
public:
    /// Runs a module action once after the delay; the parameters may be null.
    using ActionCallback =
        std::function<void(unsigned int actionCode, std::chrono::seconds delay, Korvel::Common::ActionParameters*)>;

    /// Stores the execution and builds (and stores) its packages; throws std::bad_weak_ptr when the
    /// communication system has gone.
    Project(const ExecutionInfo& execution, const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication,
            std::weak_ptr<Korvel::Common::IDataBase> database,
            std::weak_ptr<Korvel::Common::IIdentificationSystem> identification,
            std::weak_ptr<PerformerFactory> performerFactory, ActionCallback callback);
    /// Drops the packages, then deletes the execution's rows when it is finished (never throws).
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    /// Stores the execution.
    void Save();
    /// Marks the execution failed and reports 7 for every package when two packages share an order.
    void VerifyExecutionInfo();
    /// The download walk; the status of the last package downloaded, 3 when none needed it, 9 when
    /// the execution was cancelled.
    PackageInfo::Status Download();
    /// The execution walk; the outcome is the execution's status.
    void Execute();
    /// Stores the execution as cancelled, then reports 9 for every package not reported yet.
    void Cancel();
    /// A newer project of the same execution holds its rows: this one's end leaves them.
    void Superseded() { _superseded = true; }
    /// Whether a package asked for a restart.
    bool MustReboot() const;
    /// True while a walk runs.
    bool Running() const { return _running; }
    /// The execution's installation time.
    ExecutionInfo::TimePoint GetExecutionTime() const { return _execution.installationTime; }
    /// The execution record.
    ExecutionInfo& GetExecutionInfo() { return _execution; }
    /// One status summing up the packages as they were when the project was built.
    PackageInfo::Status GetPackageLastStatus() const;

    /// The shared download folder: temp, "Downloads", "Package".
    static std::filesystem::path GetDownloadDirectory();
    /// The folder of one execution: the delivery folder, "Executions", the id. A credential user
    /// crosses it to its copy, so it lies outside the owner-only temp folder.
    static std::filesystem::path GetExecutionDirectory(std::int64_t executionId);
    /// Where an older version kept that folder: temp, "Executions", the id.
    static std::filesystem::path GetFormerExecutionDirectory(std::int64_t executionId);

private:
    void AnalizeExecutionResults(ExecutionInfo::Status status);
    bool ProcessCancelledPackage(Package& package, ExecutionInfo::Status status);
    void UpdateExecutionPackages(PackageInfo::Status status);
    void SaveCleanup(std::int64_t executionId, bool isError);
    void ClearCompleteExecution();

    ExecutionInfo _execution;
    std::map<std::int32_t, std::shared_ptr<Package>> _packages;
    std::weak_ptr<Korvel::Common::IDataBase> _database;
    bool _running = false;
    bool _superseded = false;
    std::weak_ptr<Korvel::Common::IIdentificationSystem> _identification;
    std::weak_ptr<PerformerFactory> _performerFactory;
    ActionCallback _callback;
};

}  // namespace Korvel::Delvar
