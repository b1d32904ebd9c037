#pragma once

#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/IdentificationSystem/IIdentificationSystem.h"
#include "Base/Common/ModuleSystem/ICommunicationSystem.h"
#include "Modules/DELVAR/Entities/ExecutionInfo.h"
#include "Modules/DELVAR/Entities/PackageInfo.h"
#include "Modules/DELVAR/Performers/PerformerFactory.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Delvar {

/// One package of an execution: brings its file from the server into the shared download folder
/// (or reuses a file found there), bounds failing downloads by a count and a time window, copies
/// the file into the execution's own folder, checks that copy again right before a performer runs
/// it, stores its state after each step and reports every status change to the server.
class Package {
public:
    /// Counted download attempts before the package is given up.
    static constexpr std::int32_t DOWNLOAD_MAX_RETRIES = 5;
    /// Time after the last counted attempt when a still-failing download is given up.
    static constexpr std::chrono::hours DOWNLOAD_RETRY_INTERVAL{8};

    /// Stores the package; throws std::bad_weak_ptr when the communication system has gone.
    Package(const PackageInfo& info, std::filesystem::path downloadFolder, std::filesystem::path executionFolder,
            const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication,
            std::weak_ptr<Korvel::Common::IDataBase> database,
            std::weak_ptr<Korvel::Common::IIdentificationSystem> identification,
            std::weak_ptr<PerformerFactory> performerFactory);

    /// Stores the package information.
    void Save();
    /// One download attempt (or the reuse of a file already there); the new status, reported.
    PackageInfo::Status Download(const ExecutionInfo& execution);
    /// Runs the package's copy through its performer after checking it; the outcome, reported.
    PackageInfo::Status Execute(const ExecutionInfo& execution);
    /// Marks the package cancelled, reports 9 and then stores it; a package already at 9 only
    /// keeps from running.
    void Cancel(const ExecutionInfo& execution);
    /// Reports the status with the pending error message (sent once); true when handed over.
    bool SendPackageStatus(const ExecutionInfo& execution, PackageInfo::Status status);
    /// Sets status and error message, then reports the status.
    void SetAndSendPackageStatus(const ExecutionInfo& execution, PackageInfo::Status status,
                                 const std::string& message);
    /// Sets and stores a different status; the same status changes nothing.
    void UpdatePackageStatus(PackageInfo::Status status);
    /// A copy of the package information.
    PackageInfo GetPackageInfo() const { return _info; }
    /// Whether the last run asked for a restart.
    bool MustReboot() const { return _mustReboot; }
    /// Status 6, 7, 8, 9 or 10.
    bool PackageAlreadyProcessed() const;
    /// Makes the execution folder and its parent (the executions folder) as a copy needs them:
    /// created crossable by every account (0711), an existing one only when it is a trusted folder.
    /// False with `error` set otherwise.
    static bool MakeExecutionFolder(const std::filesystem::path& executionFolder, std::error_code& error);

private:
    enum class Decision { Download, NoSpace, RetryLater, Reuse };

    struct Remote {
        std::optional<std::uint64_t> expectedSize;
        Decision decision = Decision::RetryLater;
    };

    void AdjustPackageStatusForSend(ExecutionInfo& execution) const;
    bool SendExecutionPackageStatus(const ExecutionInfo& execution);
    Korvel::Common::DownloadFileRequestInfo PrepareDownloadRequest();
    std::filesystem::path GetTempDownloadFilePath() const;
    static std::optional<std::uintmax_t> GetFileSizeIfExists(const std::filesystem::path& path);
    Remote RemoteFileRequest();
    Decision RequestFileStatus(const Korvel::Common::FileInformationResponseInfo& answer);
    void SetPackageInfo(const Korvel::Common::DownloadFileResponseInfo* result);
    bool CopyPackageToExecutionPath();
    bool CreateExecutionFolder();
    void SaveCopyDigest(const Korvel::Common::DownloadFileResponseInfo& result);
    bool VerifyCopy();
    void MoveFormerCopy();
    void IncreaseDownloadAttempt();
    void ReScheduleDownload(bool counted);
    void RunPerformer(const ExecutionInfo& execution);

    PackageInfo _info;
    std::filesystem::path _downloadFolder;
    std::filesystem::path _executionFolder;
    std::shared_ptr<Korvel::Common::ICommunicationSystem> _communication;
    std::weak_ptr<Korvel::Common::IDataBase> _database;
    std::weak_ptr<Korvel::Common::IIdentificationSystem> _identification;
    std::weak_ptr<PerformerFactory> _performerFactory;
    std::map<std::int32_t, std::int32_t> _reportMap;
    /// The download folder, then the package file there once downloaded or found.
    std::filesystem::path _downloadPath;
    /// The SHA-256 the server's record of this attempt gave for the file, if any.
    std::optional<std::string> _expectedSha256;
    bool _mustReboot = false;
    bool _cancelled = false;
};

}  // namespace Korvel::Delvar
