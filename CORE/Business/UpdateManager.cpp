#include "CORE/Business/UpdateManager.h"

#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/ICommandRunner.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Sha256.h"
#include "Base/Common/Security/TrustedCodeLocation.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/RemoveFilesManager.h"
#include "CORE/ModuleSystem/IModuleWrapper.h"

#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>

#include <algorithm>
#include <charconv>
#include <limits>

namespace Korvel::CORE {

namespace fs = std::filesystem;
using Common::InstallStatus;

namespace {

constexpr const char* NODE_PATH_MARK = "/CommunicationNode";

/// The text split at "."; a trailing "." adds no empty part.
std::vector<std::string> StringSplit(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const auto dot = text.find('.', start);
        if (dot == std::string::npos) {
            if (start < text.size()) parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    return parts;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

/// The part as a 32-bit number: none when it is digits too many for 32 bits; 0 when it is not digits.
std::optional<std::uint32_t> PartNumber(const std::string& part) {
    if (!AllDigits(part)) return 0u;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

/// Seconds since the epoch of a wxDateTime, none when it is invalid.
std::optional<std::int64_t> EpochSeconds(const wxDateTime& date) {
    if (!date.IsValid()) return std::nullopt;
    return static_cast<std::int64_t>(date.GetTicks());
}

}  // namespace

std::string UpdateManager::VersionType::ToString() const {
    return (boost::format("[%1%.%2%.%3%.%4%]") % parts[0] % parts[1] % parts[2] % parts[3]).str();
}

UpdateManager::UpdateManager(std::weak_ptr<Common::ICommunicationSystem> communicationSystem, std::uint32_t profileId,
                             std::string serverAddress, std::chrono::milliseconds runLimit)
    : _communicationSystem(std::move(communicationSystem)),
      _profileId(profileId),
      _serverAddress(std::move(serverAddress)),
      _runLimit(runLimit) {
    _installerInfo.id = -1;
    KLOG_DET("created");
}

UpdateManager::~UpdateManager() = default;

std::shared_ptr<Common::ICommunicationSystem> UpdateManager::Communication() const {
    return std::shared_ptr<Common::ICommunicationSystem>(_communicationSystem);
}

std::optional<UpdateManager::VersionType> UpdateManager::ParseVersion(const std::string& text) {
    const auto parts = StringSplit(text);
    if (parts.size() > 4) return std::nullopt;
    VersionType version;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto number = PartNumber(parts[i]);
        if (!number) return std::nullopt;
        version.parts[i] = *number;
    }
    return version;
}

std::string UpdateManager::VersionFolderName(const std::string& versionText, const VersionType& version) {
    const auto parts = StringSplit(versionText);
    const bool plain = !parts.empty() && parts.size() <= 4 && versionText.back() != '.' &&
                       std::all_of(parts.begin(), parts.end(), AllDigits);
    if (plain) return versionText;
    return (boost::format("%1%.%2%.%3%.%4%") % version.parts[0] % version.parts[1] % version.parts[2] %
            version.parts[3])
        .str();
}

bool UpdateManager::ValidateUpdateNeeded(bool byUpdateServer) {
    _localVersion = LOCAL_VERSION;
    const auto answer = Communication()->GetAgentInstallerInfo(Common::AgentInstallerRequestInfo(), byUpdateServer);
    const bool usable = answer && (byUpdateServer ? answer->httpStatus == 200 : !answer->version.empty());
    if (answer) _installerInfo = *answer;
    if (usable) {
        KLOG_INF(boost::format("Agent remote version [%s]") % answer->version);
        if (const auto version = ParseVersion(answer->version))
            _remoteVersion = std::make_pair(static_cast<std::uint64_t>(answer->id), *version);
        else
            _remoteVersion.reset();
    }
    if (_remoteVersion) return _remoteVersion->second > _localVersion;
    KLOG_ERR("Unable to download remoteVersion");
    _status = Common::INSTALL_NO_VERSION_ON_SERVER;
    return false;
}

fs::path UpdateManager::InstallerRoot() const {
    return Common::Paths(Common::Paths::Temp).AppData() / "Downloads" / "AgentInstaller";
}

InstallStatus UpdateManager::UpdateAgentByRenova() {
    if (ValidateUpdateNeeded(true)) {
        if (!DownloadAgentInstallerByRenova()) {
            KLOG_ERR("Installer download failed");
        } else if (_status == Common::INSTALL_INSTALLER_AT_HAND && !_installerPath.empty()) {
            KLOG_INF("Starting installation of agent downloaded by Renova");
            RunUpdate();
        }
    } else if (_installerInfo.httpStatus == 204) {
        _status = Common::INSTALL_NO_VERSION_ON_SERVER;
    } else {
        KLOG_DET("Agent remote version not greater than local version");
        _status = Common::INSTALL_UP_TO_DATE;
    }
    return _status;
}

bool UpdateManager::DownloadAgentInstallerByRenova() {
    if (!_remoteVersion) {
        KLOG_ERR("unable to get version on server");
        _status = Common::INSTALL_NO_VERSION_ON_SERVER;
        return false;
    }
    const auto& version = _remoteVersion->second;
    const fs::path folder =
        InstallerRoot() / (_installerInfo.id < 0 ? VersionFolderName(_installerInfo.version, version)
                                                 : std::to_string(_remoteVersion->first));
    _status = Common::INSTALL_DOWNLOAD_FAILED;
    if (!PreparePrivateFolder(folder)) return false;
    // The server writes its date in UTC; it was read as local time.
    const auto& date = _installerInfo.modificationDate;
    const auto expected = EpochSeconds(date.IsValid() ? date.FromTimezone(wxDateTime::UTC) : date);
    if (const auto cached = TryReuseCachedInstaller(folder, version, std::nullopt, expected)) {
        _status = Common::INSTALL_INSTALLER_AT_HAND;
        _installerPath = cached->string();
        return true;
    }
    Common::DownloadFileRequestInfo request;
    request.path = folder.string();
    request.type = Common::DownloadFileType::UpdateServerInstaller;
    request.expectedSha256 = _installerInfo.sha256;
    KLOG_DBG(boost::format("Installer path [%1%]") % folder.string());
    const auto result = Communication()->DownloadFile(request);
    if (!result) {
        KLOG_ERR("unable to download file");
        return false;
    }
    if (!VerifyInstaller(result->path, std::nullopt, false)) return false;
    _status = Common::INSTALL_INSTALLER_AT_HAND;
    _installerPath = result->path;
    return true;
}

InstallStatus UpdateManager::UpdateAgentByDexmon() {
    if (ValidateUpdateNeeded(false)) {
        const auto fileStatus = static_cast<int>(DownloadAgentInstaller());
        switch (fileStatus) {
            case 0:
                _status = Common::INSTALL_FILE_STATUS_UNUSABLE;
                break;
            case 1:
                _status = Common::INSTALL_UPDATING_ON_SERVER;
                break;
            case 2:
                _status = Common::INSTALL_NO_INSTALLER_FILE;
                break;
            case 3:
                _status = Common::INSTALL_NO_VERSION_ON_SERVER;
                break;
            case 4:
                _status = Common::INSTALL_UP_TO_DATE;
                break;
            default:
                _status = Common::INSTALL_UNKNOWN_FILE_STATUS;
                break;
        }
        if (_status == Common::INSTALL_NO_INSTALLER_FILE && !_installerPath.empty())
            RunUpdate();
        else
            KLOG_ERR("Installer download failed");
    } else {
        KLOG_DET("Agent remote version not greater than local version");
        _status = Common::INSTALL_UP_TO_DATE;
    }
    return _status;
}

Common::RemoteFileStatus UpdateManager::DownloadAgentInstaller() {
    if (!_remoteVersion) {
        KLOG_ERR("unable to get version on server");
        return Common::RemoteFileStatus::NotFoundOnServer;
    }
    const auto id = static_cast<std::int64_t>(_remoteVersion->first);
    KLOG_INF(boost::format("id for agent installer = %d") % id);
    Common::FileVersionInformationRequest request;
    request.type = static_cast<std::int32_t>(Common::DownloadFileType::AgentInstaller);
    request.id = id;
    const auto fileStatus = Communication()->GetRemoteFileInformationStatus(request);
    if (fileStatus == Common::RemoteFileStatus::NewVersionOnServer) {
        KLOG_INF("Newer version found on server");
        ProcessNewerVersionOnServer(id);
        if (_installerPath.empty())
            KLOG_ERR("unable to download file");
        else
            KLOG_INF("Newer version downloaded successfully");
    }
    return fileStatus;
}

void UpdateManager::ProcessNewerVersionOnServer(std::int64_t id) {
    const auto& version = _remoteVersion->second;
    KLOG_INF(boost::format("about to download %s") % version.ToString());
    const fs::path folder = InstallerRoot() / std::to_string(id);
    if (!PreparePrivateFolder(folder)) return;
    Common::FileVersionInformationRequest request;
    request.type = static_cast<std::int32_t>(Common::DownloadFileType::AgentInstaller);
    request.id = id;
    const auto information = Communication()->GetRemoteFileInformation(request);
    std::optional<std::uint64_t> length;
    wxDateTime date;
    if (information) {
        if (information->length > 0) length = information->length;
        date = information->lastModified;
    }
    if (const auto cached = TryReuseCachedInstaller(folder, version, length, EpochSeconds(date))) {
        _installerPath = cached->string();
        return;
    }
    Common::DownloadFileRequestInfo download;
    download.path = folder.string();
    download.type = Common::DownloadFileType::AgentInstaller;
    download.id = static_cast<std::int32_t>(id & 0xffffffff);
    download.expectedLength = length;
    download.expectedSha256 = _installerInfo.sha256;
    KLOG_DBG(boost::format("Installer path [%s]") % folder.string());
    const auto result = Communication()->DownloadFile(download);
    if (!result) {
        KLOG_ERR("unable to download file");
        return;
    }
    if (VerifyInstaller(result->path, length, false)) _installerPath = result->path;
}

bool UpdateManager::PreparePrivateFolder(const fs::path& folder) {
    std::error_code error;
    Common::Platform::CreateOwnerOnlyFolders(folder, error);
    // The folders the agent owns between its temp folder and the file: none may be a link, nor
    // changeable by anyone but the service's user.
    const fs::path downloads = InstallerRoot().parent_path();
    for (const auto& checked : {downloads, InstallerRoot(), folder}) {
        if (!Common::IsTrustedCodeLocation(checked, true)) {
            KLOG_ERR(boost::format("Installer verification failed: %1%") % "Installer folder is not private");
            _verificationFailed = true;
            return false;
        }
    }
    return true;
}

std::optional<fs::path> UpdateManager::FindExistingInstaller(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) return std::nullopt;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (fs::is_regular_file(it->symlink_status(error)) && !error) return it->path();
    }
    return std::nullopt;
}

bool UpdateManager::IsExpectedInstallerVersion(const fs::path& file, const VersionType& version) {
    const auto parts = StringSplit(file.stem().string());
    if (parts.size() <= 3) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& part = parts[parts.size() - 4 + i];
        const auto number = AllDigits(part) ? PartNumber(part) : std::nullopt;
        if (!number || *number != version.parts[i]) return false;
    }
    return true;
}

std::optional<fs::path> UpdateManager::TryReuseCachedInstaller(const fs::path& folder, const VersionType& version,
                                                               std::optional<std::uint64_t> expectedSize,
                                                               std::optional<std::int64_t> expectedDate) {
    const auto file = FindExistingInstaller(folder);
    if (!file) return std::nullopt;
    std::error_code error;
    const auto size = fs::file_size(*file, error);
    const bool sizeOk = !error && (!expectedSize || *expectedSize == 0 || *expectedSize == size);
    bool dateOk = false;
    const auto written = fs::last_write_time(*file, error);
    if (!error && sizeOk) {
        const auto writtenSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::file_clock::to_sys(written).time_since_epoch())
                                        .count();
        dateOk = expectedDate && *expectedDate <= writtenSeconds;
    }
    if (sizeOk && dateOk && IsExpectedInstallerVersion(*file, version) && VerifyInstaller(*file, expectedSize, true)) {
        KLOG_INF(boost::format("Installer for version %1% already downloaded, reusing %2%") % version.ToString() %
                 file->string());
        return file;
    }
    if (fs::exists(*file, error)) {
        KLOG_INF(boost::format("Cached installer %1% is stale or invalid, removing") % file->string());
        Common::RemoveFilesManager::RemoveFile(boost::filesystem::path(folder.string()), file->filename().string());
    }
    return std::nullopt;
}

bool UpdateManager::VerifyInstaller(const fs::path& file, std::optional<std::uint64_t> expectedSize, bool cached) {
    const auto refuse = [&](const std::string& reason) {
        if (cached) return false;  // a stale copy: its caller removes it and downloads anew
        KLOG_ERR(boost::format("Installer verification failed: %1%") % reason);
        std::error_code ignored;
        if (fs::is_regular_file(fs::symlink_status(file, ignored)))
            Common::RemoveFilesManager::RemoveFile(boost::filesystem::path(file.parent_path().string()),
                                                   file.filename().string());
        _verificationFailed = true;
        return false;
    };
    for (const auto& folder : {InstallerRoot().parent_path(), InstallerRoot(), file.parent_path()}) {
        if (!Common::IsTrustedCodeLocation(folder, true)) return refuse("Installer folder is not private");
    }
    if (file.parent_path().parent_path() != InstallerRoot()) return refuse("Installer folder is not private");
    if (!Common::IsTrustedCodeLocation(file, false)) return refuse("Installer is not a private regular file");
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error) return refuse("Installer size cannot be read");
    if (expectedSize && *expectedSize != 0 && *expectedSize != size)
        return refuse((boost::format("size %1% instead of %2%") % size % *expectedSize).str());
    if (!_installerInfo.sha256) {
        if (!cached) KLOG_WRN("Installer not verified by digest: the server sent none");
        return true;
    }
    const auto digest = Common::Sha256OfFile(file);
    if (digest != *_installerInfo.sha256)
        return refuse((boost::format("expected SHA-256 %1%, file has %2%") % *_installerInfo.sha256 %
                       (digest.empty() ? std::string("none") : digest))
                          .str());
    return true;
}

std::vector<std::string> UpdateManager::InstallerArguments() const {
    const auto mark = _serverAddress.find(NODE_PATH_MARK);
    const std::string server = mark == std::string::npos ? _serverAddress : _serverAddress.substr(0, mark);
    return {_installerPath, "--", "AGENT_SERVER_ADDRESS=" + server, "AGENT_PROFILE_ID=" + std::to_string(_profileId)};
}

void UpdateManager::RunUpdate() {
    _status = Common::INSTALL_STARTING_INSTALLER;
    Common::Platform::CommandLine command;
    // The service runs as root with the PATH it inherited: the shell is named by its absolute path.
    command.program = Common::Platform::ICommandRunner::SHELL_PATH;
    command.arguments = InstallerArguments();
    KLOG_DBG(boost::format("About to run %1%") %
             (command.program + " " + boost::algorithm::join(command.arguments, " ")));
    KLOG_INF("New agent installation started");
    const auto result = Common::Platform::CommandRunner().Run(command, _runLimit);
    _status = Common::INSTALL_INSTALLER_ENDED;
    if (result.timedOut || result.status != 0) {
        if (result.timedOut) KLOG_ERR("Agent installer did not end in time and was stopped");
        KLOG_ERR("Agent update failed");
        _status = Common::INSTALL_INSTALLER_FAILED;
    } else {
        _status = Common::INSTALL_INSTALLER_SUCCEEDED;
    }
}

}  // namespace Korvel::CORE
