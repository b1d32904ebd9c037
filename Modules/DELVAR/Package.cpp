#include "Modules/DELVAR/Package.h"

#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"
#include "Base/Common/Entities/RemoteFileStatus.h"
#include "Base/Common/Mac/DiskSpaceValidation.h"
#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Sha256.h"
#include "Base/Common/Security/TrustedCodeLocation.h"
#include "Base/Common/Util/CharacterConverter.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/DELVAR/DataSource.h"
#include "Modules/DELVAR/Performers/CopyOwnership.h"
#include "Modules/DELVAR/Project.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace Korvel::Delvar {

namespace fs = std::filesystem;
using Korvel::Common::DownloadFileRequestInfo;
using Korvel::Common::DownloadFileResponseInfo;
using Korvel::Common::FileInformationResponseInfo;
using Korvel::Common::FileVersionInformationRequest;
using Korvel::Common::RemoteFileStatus;

namespace {

constexpr std::uint32_t PACKAGE_STATUS_ACTION = 8001;
constexpr std::uint32_t DELVAR_PRODUCT = 8;
constexpr const char* RETRY_LATER_LINE = "ReScheduling the download of package";
constexpr const char* VERIFICATION_FAILED = "Package verification failed";
// Folders a credential user must cross to reach the copy: root writes, everybody may only pass.
constexpr fs::perms EXECUTION_FOLDER_MODE = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;

std::int64_t UnixSeconds(fs::file_time_type time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// The server's file name as one path component: one pair of surrounding quotes dropped; none when
// it is empty, ".", "..", or holds a separator or a NUL.
std::optional<std::string> PlainFileName(std::string name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

// Creates the folder with the execution folders' mode when missing; an existing one must be a
// trusted folder. False with `error` set otherwise.
bool EnsureTrustedFolder(const fs::path& folder, std::error_code& error) {
    error.clear();
    if (fs::create_directory(folder, error)) {
        fs::permissions(folder, EXECUTION_FOLDER_MODE, fs::perm_options::replace, error);
        return !error;
    }
    if (error) return false;
    if (Korvel::Common::IsTrustedCodeLocation(folder, true)) return true;
    error = std::make_error_code(std::errc::permission_denied);
    return false;
}

}  // namespace

Package::Package(const PackageInfo& info, fs::path downloadFolder, fs::path executionFolder,
                 const std::weak_ptr<Korvel::Common::ICommunicationSystem>& communication,
                 std::weak_ptr<Korvel::Common::IDataBase> database,
                 std::weak_ptr<Korvel::Common::IIdentificationSystem> identification,
                 std::weak_ptr<PerformerFactory> performerFactory)
    : _info(info),
      _downloadFolder(std::move(downloadFolder)),
      _executionFolder(std::move(executionFolder)),
      _communication(communication),
      _database(std::move(database)),
      _identification(std::move(identification)),
      _performerFactory(std::move(performerFactory)),
      _downloadPath(_downloadFolder) {
    for (std::int32_t status = PackageInfo::INITIAL; status <= PackageInfo::DOWNLOAD_GIVEN_UP; ++status)
        _reportMap[status] = status;
    _reportMap[PackageInfo::COPIED] = PackageInfo::DOWNLOADED;
    Save();
}

void Package::Save() { DataSource(_database).SavePackage(_info); }

bool Package::PackageAlreadyProcessed() const {
    switch (_info.status) {
        case PackageInfo::EXECUTED:
        case PackageInfo::EXECUTED_WITH_ERRORS:
        case PackageInfo::TIMED_OUT:
        case PackageInfo::CANCELLED:
        case PackageInfo::NOT_EXECUTED:
            return true;
        default:
            return false;
    }
}

void Package::UpdatePackageStatus(PackageInfo::Status status) {
    if (_info.status == status) return;
    _info.status = status;
    Save();
}

void Package::Cancel(const ExecutionInfo& execution) {
    _cancelled = true;
    // A stored 9 was reported: a cancellation finished after a restart does not send it again.
    if (_info.status == PackageInfo::CANCELLED) return;
    _info.status = PackageInfo::CANCELLED;
    _info.errorMessage = "Package cancelled";
    SendPackageStatus(execution, PackageInfo::CANCELLED);
    Save();
}

void Package::SetAndSendPackageStatus(const ExecutionInfo& execution, PackageInfo::Status status,
                                      const std::string& message) {
    _info.status = status;
    _info.errorMessage = message;
    SendPackageStatus(execution, status);
}

bool Package::SendPackageStatus(const ExecutionInfo& execution, PackageInfo::Status status) {
    ExecutionInfo copy = execution;
    PackageInfo package = _info;
    _info.errorMessage.clear();
    package.startTime = Korvel::Common::Platform::Clock().Now();
    package.status = status;
    copy.packages = {package};
    return SendExecutionPackageStatus(copy);
}

void Package::AdjustPackageStatusForSend(ExecutionInfo& execution) const {
    for (auto& package : execution.packages) {
        const auto mapped = _reportMap.find(package.status);
        if (mapped != _reportMap.end()) package.status = mapped->second;
    }
}

bool Package::SendExecutionPackageStatus(const ExecutionInfo& execution) {
    ExecutionInfo copy = execution;
    for (const auto& package : copy.packages)
        if (package.status == PackageInfo::COPIED)
            KLOG_DET(boost::format("Package %1% has been downloaded.") % _info.name);
    AdjustPackageStatusForSend(copy);
    std::ostringstream body;
    boost::property_tree::write_json(body, copy.GetAgentExecutionStatusInfo(), true);
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = PACKAGE_STATUS_ACTION;
    request.applicationCode = DELVAR_PRODUCT;
    request.message = wxString::FromUTF8(Korvel::Common::CharacterConverter::ChangeSpecialCharacter(body.str()));
    request.guid = std::shared_ptr<Korvel::Common::IIdentificationSystem>(_identification)->GetGuid();
    // The GUID is a credential: the line shows the request without it.
    auto shown = request;
    shown.guid.reset();
    KLOG_DBG(boost::format("About to send async message %1%") % static_cast<std::string>(shown));
    if (!_communication) return false;
    _communication->SendAsyncProcessMessage(request);
    return true;
}

fs::path Package::GetTempDownloadFilePath() const {
    return _downloadFolder / (boost::format("%1%.Download%2%") % static_cast<std::uint32_t>(_info.id) %
                              static_cast<std::int32_t>(Korvel::Common::DownloadFileType::Package))
                                 .str();
}

std::optional<std::uintmax_t> Package::GetFileSizeIfExists(const fs::path& path) {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (error) {
        KLOG_ERR(boost::format("Error checking file %1% existence, %2%") % path.string() % error.message());
        return std::nullopt;
    }
    if (!exists) return std::nullopt;
    const auto size = fs::file_size(path, error);
    if (error) {
        KLOG_ERR(boost::format("Error getting file %1% size, %2%") % path.string() % error.message());
        return std::nullopt;
    }
    return size;
}

DownloadFileRequestInfo Package::PrepareDownloadRequest() {
    KLOG_INF(boost::format("Downloading Package %1% (%2%)") % _info.name % _info.id);
    DownloadFileRequestInfo request;
    request.type = Korvel::Common::DownloadFileType::Package;
    request.path = _downloadFolder.string();
    request.id = static_cast<std::int32_t>(_info.id);
    // The shared download folder holds code before its checks: private to the service.
    std::error_code folderError;
    if (!Korvel::Common::Platform::CreateOwnerOnlyFolders(_downloadFolder, folderError))
        KLOG_ERR(boost::format("Can't create the download folder %1%, error message: %2%") % _downloadFolder.string() %
                 folderError.message());
    if (_info.downloadRetries == 0 && !_info.lastDownloadRetryTime) {
        const auto stale = GetTempDownloadFilePath();
        std::error_code error;
        if (fs::remove(stale, error))
            KLOG_DBG(boost::format("File %1% deleted succesfully") % stale.string());
        else if (error)
            KLOG_ERR(boost::format("Error deleting file %1% from downloads, %2%") % stale.string() % error.message());
    }
    return request;
}

PackageInfo::Status Package::Download(const ExecutionInfo& execution) {
    if (_info.packageType == PackageInfo::LIGHT_PATCH) {
        SendPackageStatus(execution, PackageInfo::DOWNLOADING);
        _info.status = PackageInfo::COPIED;
    } else if (_info.status == PackageInfo::COPIED || _info.status == PackageInfo::CANCELLED) {
        KLOG_INF(boost::format("Package %1% is already downloaded") % _info.name);
    } else {
        KLOG_DBG(boost::format("Sending download attempt start for : %1%") % _info.name);
        auto request = PrepareDownloadRequest();
        const auto temporary = GetTempDownloadFilePath();
        const auto sizeBefore = GetFileSizeIfExists(temporary);
        auto remote = RemoteFileRequest();
        SendPackageStatus(execution, PackageInfo::DOWNLOADING);
        if (remote.decision == Decision::Download) {
            request.expectedLength = remote.expectedSize;
            request.expectedSha256 = _expectedSha256;
            try {
                const auto result = _communication->DownloadFile(request);
                SetPackageInfo(result.get());
            } catch (const std::exception& error) {
                KLOG_ERR(boost::format("An exception occurred error:%1% , it is taken as a download error") %
                         error.what());
                _info.status = PackageInfo::DOWNLOAD_ERROR;
            }
            if (_info.status == PackageInfo::DOWNLOAD_ERROR) remote.decision = Decision::RetryLater;
        } else if (remote.decision == Decision::NoSpace) {
            _info.errorMessage = "There is not enough disk space";
            _info.status = PackageInfo::DOWNLOAD_ERROR;
            remote.decision = Decision::RetryLater;
        }
        if (remote.decision == Decision::RetryLater) {
            const auto sizeAfter = GetFileSizeIfExists(temporary);
            const bool grew = sizeAfter && (!sizeBefore || *sizeAfter > *sizeBefore);
            if (grew)
                KLOG_INF(boost::format("Package %1% download advanced from %2% to %3% bytes, retry attempt not "
                                       "increased") %
                         _info.name % sizeBefore.value_or(0) % *sizeAfter);
            else
                IncreaseDownloadAttempt();
            KLOG_DBG(RETRY_LATER_LINE);
            ReScheduleDownload(!grew);
        } else if (remote.decision == Decision::Reuse) {
            KLOG_WRN("The file package already exists and is not modified");
            DownloadFileResponseInfo found;
            found.success = true;
            found.path = _downloadPath.string();
            _info.errorMessage = "The file was not downloaded, because It was found in Agent's folder";
            SetPackageInfo(&found);
        }
    }
    SendPackageStatus(execution, static_cast<PackageInfo::Status>(_info.status));
    return static_cast<PackageInfo::Status>(_info.status);
}

Package::Remote Package::RemoteFileRequest() {
    Remote remote;
    _info.status = PackageInfo::DOWNLOADING;
    _expectedSha256.reset();
    FileVersionInformationRequest request;
    request.type = static_cast<std::int32_t>(Korvel::Common::DownloadFileType::Package);
    request.id = _info.id;
    remote.expectedSize = 0;
    const auto answer = _communication->GetRemoteFileInformation(request);
    if (!answer) {
        KLOG_WRN("It was not possible to get remote file information for package, rescheduling download");
        return remote;
    }
    const auto status = _communication->GetRemoteFileInformationStatus(*answer, request);
    if (status != RemoteFileStatus::NewVersionOnServer && status != RemoteFileStatus::UpToDate) {
        KLOG_DBG(RETRY_LATER_LINE);
        return remote;
    }
    if (answer->length != 0) remote.expectedSize = answer->length;
    _expectedSha256 = answer->sha256;
    remote.decision = RequestFileStatus(*answer);
    if (remote.decision == Decision::NoSpace)
        KLOG_WRN(boost::format("there is not enough disk space for this run. File %1% size %2%") % _info.name %
                 *remote.expectedSize);
    return remote;
}

Package::Decision Package::RequestFileStatus(const FileInformationResponseInfo& answer) {
    const auto name = PlainFileName(answer.name);
    std::error_code error;
    if (!name) {
        KLOG_ERR(boost::format("The server's file name of package %1% is not a plain file name, no local file is "
                               "looked for") %
                 _info.id);
    } else if (const fs::path candidate = _downloadFolder / *name; fs::exists(fs::symlink_status(candidate, error))) {
        if (!fs::is_regular_file(fs::symlink_status(candidate, error))) {
            KLOG_DBG(boost::format("The package will be downloaded because %1% is not a regular file") %
                     candidate.string());
            return Decision::Download;
        }
        const auto localSize = fs::file_size(candidate, error);
        if (error || localSize != answer.length) {
            KLOG_DBG(boost::format("The package will be downloaded due to different file sizes: %1% is different to "
                                   "%2%") %
                     answer.length % (error ? 0 : localSize));
            return Decision::Download;
        }
        const std::int64_t serverTime = answer.lastModified.IsValid() ? answer.lastModified.GetTicks() : 0;
        const auto written = fs::last_write_time(candidate, error);
        const std::int64_t fileTime = error ? 0 : UnixSeconds(written);
        if (error || serverTime > fileTime) {
            KLOG_DBG(boost::format("The package will be downloaded due to old creation date: %1% is different to %2%") %
                     serverTime % fileTime);
            return Decision::Download;
        }
        if (_expectedSha256) {
            const auto digest = Korvel::Common::Sha256OfFile(candidate);
            if (digest != *_expectedSha256) {
                KLOG_DBG(boost::format("The package will be downloaded due to a different digest: %1% is different "
                                       "to %2%") %
                         *_expectedSha256 % digest);
                return Decision::Download;
            }
        }
        KLOG_DBG("File already exists in download folder and is the same as the server's file");
        _downloadPath = candidate;
        return Decision::Reuse;
    }
    const fs::path shown = name ? _downloadFolder / *name : _downloadFolder;
    if (Korvel::Common::DiskSpaceValidation().ValidateFreeSpace(answer.length, _downloadFolder)) {
        KLOG_DBG(boost::format("The package will be downloaded because there is not file in download folder %1%") %
                 shown.string());
        return Decision::Download;
    }
    return Decision::NoSpace;
}

void Package::SetPackageInfo(const DownloadFileResponseInfo* result) {
    if (!result) {
        KLOG_ERR(boost::format("Package %1% can't be downloaded") % _info.name);
        _info.status = PackageInfo::DOWNLOAD_ERROR;
        return;
    }
    if (_expectedSha256 && !result->sha256.empty() && result->sha256 != *_expectedSha256) {
        KLOG_ERR(boost::format("Package %1% can't be downloaded: its digest %2% is not the server's %3%") % _info.name %
                 result->sha256 % *_expectedSha256);
        _info.status = PackageInfo::DOWNLOAD_ERROR;
        return;
    }
    KLOG_INF(boost::format("Package %1% downloaded") % _info.name);
    _downloadPath = result->path;
    if (CopyPackageToExecutionPath()) {
        _info.status = PackageInfo::COPIED;
        SaveCopyDigest(*result);
    } else if (_info.status != PackageInfo::EXECUTED_WITH_ERRORS) {
        KLOG_ERR("Error while copying package to execution path");
        _info.status = PackageInfo::DOWNLOADING;
    }
}

bool Package::MakeExecutionFolder(const fs::path& executionFolder, std::error_code& error) {
    error.clear();
    const fs::path parent = executionFolder.parent_path();
    if (!fs::exists(parent.parent_path(), error)) fs::create_directories(parent.parent_path(), error);
    if (!error) EnsureTrustedFolder(parent, error);
    if (!error) EnsureTrustedFolder(executionFolder, error);
    return !error;
}

bool Package::CreateExecutionFolder() {
    std::error_code error;
    if (MakeExecutionFolder(_executionFolder, error)) return true;
    const std::string message = "Can't create the required directories for execution " + _executionFolder.string() +
                                ", error message: " + error.message();
    KLOG_ERR(message);
    _info.errorMessage = message;
    _info.status = PackageInfo::EXECUTED_WITH_ERRORS;
    return false;
}

bool Package::CopyPackageToExecutionPath() {
    if (!CreateExecutionFolder()) return false;
    KLOG_INF(boost::format("Copying package %1% to execution path") % _info.name);
    const fs::path target = _executionFolder / _downloadPath.filename();
    std::error_code error;
    const auto name = PlainFileName(_downloadPath.filename().string());
    if (!name) error = std::make_error_code(std::errc::invalid_argument);
    // A link or file left at the target is removed first, so the copy never writes through it.
    if (!error) fs::remove(target, error);
    if (!error) fs::copy_file(_downloadPath, target, fs::copy_options::none, error);
    if (!error) fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) {
        _info.status = PackageInfo::EXECUTED_WITH_ERRORS;
        _info.errorMessage = "Can't copy to execution path, error message: " + error.message();
        KLOG_ERR(_info.errorMessage);
        return false;
    }
    _info.path = target.string();
    return true;
}

void Package::SaveCopyDigest(const DownloadFileResponseInfo& result) {
    PackageHash hash;
    hash.verified = _expectedSha256.has_value();
    if (_expectedSha256)
        hash.sha256 = *_expectedSha256;
    else
        hash.sha256 = result.sha256.empty() ? Korvel::Common::Sha256OfFile(_info.path) : result.sha256;
    DataSource(_database).SavePackageHash(_info.executionId, _info.id, hash);
}

void Package::IncreaseDownloadAttempt() {
    _info.downloadRetries += 1;
    _info.lastDownloadRetryTime = Korvel::Common::Platform::Clock().Now();
}

void Package::ReScheduleDownload(bool counted) {
    const auto now = Korvel::Common::Platform::Clock().Now();
    if (!_info.lastDownloadRetryTime || _info.lastDownloadRetryTime->time_since_epoch().count() == 0)
        _info.lastDownloadRetryTime = now;
    if (now - *_info.lastDownloadRetryTime >= DOWNLOAD_RETRY_INTERVAL) {
        KLOG_ERR(boost::format("Max retry time for package %1% reached (8 hours), the package will be execute with "
                               "errors") %
                 _info.name);
        _info.status = PackageInfo::DOWNLOAD_GIVEN_UP;
        _info.errorMessage = "Max retry time window for download package was reached";
    } else if (_info.downloadRetries >= DOWNLOAD_MAX_RETRIES) {
        KLOG_ERR(boost::format("Max retries for package %1% reached on attempt %2%/%3%, the package will be execute "
                               "with errors") %
                 _info.name % _info.downloadRetries % DOWNLOAD_MAX_RETRIES);
        _info.status = PackageInfo::DOWNLOAD_GIVEN_UP;
        _info.errorMessage = "Max retries for download package was reached";
    } else {
        _info.status = PackageInfo::DOWNLOAD_ERROR;
        if (counted)
            KLOG_INF(boost::format("Failed to download package %1% on attempt %2%/%3%, it will be rescheduled") %
                     _info.name % _info.downloadRetries % DOWNLOAD_MAX_RETRIES);
        else
            KLOG_INF(boost::format("Package %1% will be rescheduled without increasing retries (next attempt "
                                   "%2%/%3%)") %
                     _info.name % (_info.downloadRetries + 1) % DOWNLOAD_MAX_RETRIES);
    }
}

void Package::MoveFormerCopy() {
    if (_info.path.empty()) return;
    const fs::path copy(_info.path);
    const fs::path former = Project::GetFormerExecutionDirectory(_info.executionId);
    if (copy.parent_path() != former || _executionFolder.filename() != former.filename()) return;
    std::error_code error;
    const fs::path target = _executionFolder / copy.filename();
    if (fs::symlink_status(copy, error).type() == fs::file_type::not_found) {
        // Moved already, and the service stopped before the path was stored: the moved copy is the
        // one the checks see.
        if (fs::is_regular_file(fs::symlink_status(target, error)) && !error) {
            _info.path = target.string();
            Save();
        }
        return;
    }
    if (!fs::is_regular_file(fs::symlink_status(copy, error)) || error) return;
    if (!MakeExecutionFolder(_executionFolder, error)) return;
    // Owner-only while still in the owner-only folder: it never lies open in the crossable one.
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::replace, error);
    if (!error) fs::remove(target, error);  // whatever lies at the name in the new folder gives way
    if (!error) fs::rename(copy, target, error);
    if (error) {
        KLOG_ERR(boost::format("Package %1% copy cannot be moved from %2%: %3%") % _info.name % former.string() %
                 error.message());
        return;
    }
    KLOG_INF(boost::format("Package %1% copy moved from %2% to the execution folder") % _info.name % former.string());
    _info.path = target.string();
    Save();
    fs::remove(former, error);  // once the last copy has left it
}

bool Package::VerifyCopy() {
    const fs::path copy(_info.path);
    const bool inFolder = !_info.path.empty() && copy.parent_path() == _executionFolder;
    const bool folderTrusted = inFolder && Korvel::Common::IsTrustedCodeLocation(_executionFolder, true);
    // A copy still handed to a credential user (the service stopped during that run) becomes the
    // service's own first; its digest is checked below.
    std::error_code ownerError;
    const auto owner = Korvel::Common::Platform::FileOwnerId(copy, ownerError);
    if (folderTrusted && owner && *owner != Korvel::Common::Platform::UserDirectory().EffectiveUserId())
        ReclaimCopy(copy);
    std::string reason;
    std::optional<PackageHash> stored;
    if (!inFolder) {
        reason = "its copy is not in the execution folder";
    } else if (!folderTrusted || !Korvel::Common::IsTrustedCodeLocation(copy, false)) {
        reason = "the execution folder or the copy is not private to the service";
    } else if (stored = DataSource(_database).GetPackageHash(_info.executionId, _info.id); !stored) {
        reason = "no digest was stored for its copy";
    } else if (const auto digest = Korvel::Common::Sha256OfFile(copy); digest != stored->sha256) {
        reason = "the copy's SHA-256 " + digest + " is not the stored " + stored->sha256;
    }
    if (reason.empty()) {
        if (!stored->verified)
            KLOG_WRN(boost::format("Package %1% not verified by digest: the server sent none") % _info.name);
        return true;
    }
    KLOG_ERR(boost::format("Package %1% verification failed: %2%") % _info.name % reason);
    std::error_code error;
    fs::remove(copy, error);
    _info.status = PackageInfo::EXECUTED_WITH_ERRORS;
    _info.errorMessage = VERIFICATION_FAILED;
    return false;
}

PackageInfo::Status Package::Execute(const ExecutionInfo& execution) {
    auto outcome = PackageInfo::EXECUTED_WITH_ERRORS;
    if (PackageAlreadyProcessed()) {
        outcome = static_cast<PackageInfo::Status>(_info.status);
    } else {
        if (_info.packageType == PackageInfo::LIGHT_PATCH)
            _info.errorMessage = "Downloading and installing update with Windows Update";
        SendPackageStatus(execution, PackageInfo::EXECUTING);
        if (_cancelled) {
            KLOG_ERR(boost::format("Package %1% was cancelled before executing") % _info.id);
            return PackageInfo::CANCELLED;
        }
        if (execution.projectType == ExecutionInfo::UPDATE || _info.executable) {
            _info.startTime = Korvel::Common::Platform::Clock().Now();
            RunPerformer(execution);
            if (_cancelled) {
                KLOG_ERR(boost::format("Package %1% was cancelled while executing") % _info.id);
                return PackageInfo::CANCELLED;
            }
            outcome = static_cast<PackageInfo::Status>(_info.status);
        } else {
            outcome = PackageInfo::NOT_EXECUTED;
            _info.status = outcome;
        }
        Save();
    }
    SendPackageStatus(execution, outcome);
    return outcome;
}

void Package::RunPerformer(const ExecutionInfo& execution) {
    // A light patch has no file (its download fetches nothing, in any project): there is no copy
    // to check, and the performer decides on its own. Every other package runs its checked copy.
    const bool withoutFile = _info.packageType == PackageInfo::LIGHT_PATCH;
    // A copy an older version left where execution folders used to be moves into this one first,
    // so that the performer is made for (and the check is made on) the copy in its new place.
    if (!withoutFile) MoveFormerCopy();
    const auto factory = std::shared_ptr<PerformerFactory>(_performerFactory);
    auto performer = factory->GetPerformer(_info, execution.credentials, execution.projectType);
    if (!performer) {
        _info.status = PackageInfo::EXECUTED_WITH_ERRORS;
        _info.errorMessage = execution.projectType == ExecutionInfo::UPDATE ? "Unsupported package type for Updates"
                                                                            : "Unsupported package type";
        return;
    }
    if (!withoutFile && !VerifyCopy()) return;
    _info = (*performer)();
    _mustReboot = performer->MustReboot();
    if (_mustReboot) _info.errorMessage = "Execution was succesfull. Maybe it requires to reboot";
}

}  // namespace Korvel::Delvar
