#include "Modules/HELVIO/KONTREL/DownloadAgent.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/DownloadFileResponseInfo.h"
#include "Base/Common/IO/HttpContentDownloader.h"
#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Security/Sha256.h"
#include "Base/Common/Security/TrustedCodeLocation.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"

#include <boost/format.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <vector>

namespace Korvel::Helvio {

namespace fs = std::filesystem;
using Korvel::Common::DownloadFileType;

namespace {

// The folder made owner-only, then every folder the agent owns between its temp folder and the
// installer ("Downloads", "AgentKontrel", the version's): none may be a link, nor changeable by
// anyone but the service's user, since root installs what they hold.
bool PrepareFolder(const fs::path& folder) {
    std::error_code error;
    if (!Korvel::Common::Platform::CreateOwnerOnlyFolders(folder, error)) {
        KLOG_ERR(boost::format("KONTREL installer verification failed: %1%") % ("cannot make " + folder.string()));
        return false;
    }
    const fs::path root = DownloadAgent::DownloadFolder();
    std::vector<fs::path> chain{root.parent_path(), root};
    if (folder != root) chain.push_back(folder);
    for (const auto& checked : chain) {
        if (!Korvel::Common::IsTrustedCodeLocation(checked, true)) {
            KLOG_ERR(boost::format("KONTREL installer verification failed: %1%") %
                     ("untrusted folder " + checked.string()));
            return false;
        }
    }
    return true;
}

}  // namespace

fs::path DownloadAgent::DownloadFolder() {
    return Korvel::Common::Paths(Korvel::Common::Paths::Temp).AppData() / "Downloads" / "AgentKontrel";
}

std::optional<KontrelInstallerVersionInfo> DownloadAgent::GetKontrelInstallerVersionInfo(
    const std::string& tenantAlias) const {
    const auto settings = Korvel::Common::V2::DataBase::GetKontrelInfo();
    if (!settings || settings->downloadUrl.empty()) {
        KLOG_WRN("Unable to resolve KONTREL download url to check installer version");
        return std::nullopt;
    }
    std::string url = settings->downloadUrl;
    if (url.back() == '/') url.pop_back();
    url += KONTREL_VERSION_SUFFIX;
    Korvel::Common::DownloadFileRequestInfo request;
    request.type = DownloadFileType::RemoteControlAgent;
    Korvel::Common::IO::HttpContentDownloader downloader(request);
    const auto answer = downloader.GetContent(
        url, {{KONTREL_VERSION_TENANT_HEADER, tenantAlias}, {KONTREL_VERSION_AGENT_VERSION_HEADER, GetAgentVersion()}});
    if (!answer || !answer->success) {
        KLOG_WRN(boost::format("Unable to get KONTREL installer version info from %1%") % url);
        return std::nullopt;
    }
    try {
        boost::property_tree::ptree tree;
        Korvel::Common::NestingLimit::ReadJson(answer->content, tree);
        KontrelInstallerVersionInfo info;
        info = tree;
        return info;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to parse KONTREL installer version info: %1%") % error.what());
        return std::nullopt;
    }
}

std::optional<DownloadedInstaller> DownloadAgent::Download(
    const std::shared_ptr<Korvel::Common::ICommunicationSystem>& communication, const std::string& tenantAlias) const {
    fs::path folder = DownloadFolder();
    auto info = GetKontrelInstallerVersionInfo(tenantAlias);
    if (!info || info->version.empty() || info->fileName.empty()) {
        KLOG_WRN("Unable to get KONTREL installer version info, downloading unconditionally");
        if (info) info->fileName.clear();
    } else if (!KontrelInstallerVersionInfo::IsPlainComponent(info->version) ||
               !KontrelInstallerVersionInfo::IsPlainComponent(info->fileName)) {
        // Server text never names a place outside the download folder.
        KLOG_ERR(boost::format("KONTREL installer verification failed: %1%") %
                 "the version record names no plain version and file");
        return std::nullopt;
    } else {
        folder /= info->version;
    }
    if (!PrepareFolder(folder)) return std::nullopt;
    const std::optional<std::string> digest = info ? info->sha256 : std::nullopt;
    if (info && !info->fileName.empty()) {
        const fs::path candidate = folder / info->fileName;
        std::error_code error;
        const auto status = fs::symlink_status(candidate, error);
        if (!error && fs::is_regular_file(status) && info->modificationDate && digest &&
            Korvel::Common::Sha256OfFile(candidate) == *digest) {
            const auto written = fs::last_write_time(candidate, error);
            // Compared in seconds: a far date in the file clock's nanoseconds would overflow.
            const auto writtenSystem =
                std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
            if (!error && *info->modificationDate <= writtenSystem) {
                KLOG_INF(boost::format("KONTREL installer for version %1% already downloaded, reusing %2%") %
                         info->version % candidate.string());
                return DownloadedInstaller{candidate, digest};
            }
        }
    }
    Korvel::Common::DownloadFileRequestInfo request;
    request.type = DownloadFileType::RemoteControlAgent;
    request.path = folder.string();
    request.expectedSha256 = digest;
    const auto result = communication->DownloadFile(request);
    if (!result || !result->success || result->path.empty()) {
        KLOG_INF("Could not be downloaded");
        return std::nullopt;
    }
    KLOG_INF("KONTREL agent successfully downloaded");
    fs::path downloaded = result->path;
    if (info && !info->fileName.empty()) {
        const fs::path target = folder / info->fileName;
        if (downloaded != target) {
            std::error_code error;
            fs::remove(target, error);
            fs::rename(downloaded, target, error);
            if (error)
                KLOG_ERR(boost::format("Error renaming downloaded KONTREL installer %1% to %2%: %3%") %
                         downloaded.string() % target.string() % error.message());
            else
                downloaded = target;
        }
    }
    return DownloadedInstaller{downloaded, digest};
}

}  // namespace Korvel::Helvio
