#include "CORE/CommunicationSystem/Client/FileProvider.h"

#include "Base/Common/IO/HttpContentDownloader.h"
#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Security/Sha256.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/RemoveFilesManager.h"
#include "CORE/CommunicationSystem/Client/GeneratorDownloadUrl.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/format.hpp>

#include <filesystem>
#include <fstream>

namespace Korvel::CORE {

namespace {

namespace fs = std::filesystem;

void DeleteDownloaded(const std::string& path) {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (error) {
        KLOG_WRN(boost::format("Could not verify if exists file %1%") % path);
        return;
    }
    if (!exists) return;
    const fs::path file(path);
    if (!Common::RemoveFilesManager::RemoveFile(boost::filesystem::path(file.parent_path().string()),
                                                file.filename().string()))
        KLOG_WRN(boost::format("Could not be removed file %1%") % path);
}

}  // namespace

FileProvider::FileProvider(DownloadFinished callback, std::weak_ptr<IClientManager> manager,
                           std::weak_ptr<Common::IDataBase> database)
    : _manager(std::shared_ptr<IClientManager>(manager)),
      _callback(std::move(callback)),
      _database(std::move(database)) {}

Common::DownloadFileRequestInfo FileProvider::MakeRequest(Common::DownloadFileType type, std::uint32_t id,
                                                          const std::string& folder, std::uint32_t retries) {
    Common::DownloadFileRequestInfo request;
    request.type = type;
    request.path = folder;
    request.id = static_cast<std::int32_t>(id);
    request.maxRetries = static_cast<std::int32_t>(retries);
    request.currentRetry = 0;
    return request;
}

std::unique_ptr<Common::DownloadFileResponseInfo> FileProvider::DownloadPackageSync(
    std::uint32_t id, const std::string& folder, std::uint32_t retries, std::optional<std::uint64_t> expectedSize,
    std::optional<std::string> expectedSha256) {
    KLOG_ENTER();
    auto request = MakeRequest(Common::DownloadFileType::Package, id, folder, retries);
    request.expectedLength = expectedSize;
    request.expectedSha256 = std::move(expectedSha256);
    auto result = DownloadChecked(request, Failure::Delete, nullptr);
    KLOG_EXIT();
    return result;
}

std::unique_ptr<Common::DownloadFileResponseInfo> FileProvider::DownloadCatalogSync(std::uint32_t id,
                                                                                    const std::string& folder,
                                                                                    std::uint32_t retries) {
    KLOG_ENTER();
    auto result = DownloadChecked(MakeRequest(Common::DownloadFileType::Catalog, id, folder, retries), Failure::Keep,
                                  "Catalog Downloaded successful: %1%");
    KLOG_EXIT();
    return result;
}

std::unique_ptr<Common::DownloadFileResponseInfo> FileProvider::DownloadAgentInstallerSync(std::uint32_t id,
                                                                                           const std::string& folder,
                                                                                           std::uint32_t retries) {
    KLOG_ENTER();
    auto result = DownloadChecked(MakeRequest(Common::DownloadFileType::AgentInstaller, id, folder, retries),
                                  Failure::Delete, nullptr);
    KLOG_EXIT();
    return result;
}

std::unique_ptr<Common::DownloadFileResponseInfo> FileProvider::DownloadKontrelAgentSync(
    std::uint32_t id, const std::string& folder, std::uint32_t retries, std::optional<std::string> expectedSha256) {
    KLOG_ENTER();
    auto request = MakeRequest(Common::DownloadFileType::RemoteControlAgent, id, folder, retries);
    request.expectedSha256 = std::move(expectedSha256);
    auto result = DownloadChecked(request, Failure::Keep, "Kontrel Agent Downloaded successful: %1%");
    KLOG_EXIT();
    return result;
}

std::unique_ptr<Common::DownloadFileResponseInfo> FileProvider::DownloadAgentInstallerByRenovaSync(
    std::uint32_t id, const std::string& folder, std::uint32_t retries) {
    KLOG_ENTER();
    auto result = DownloadChecked(MakeRequest(Common::DownloadFileType::UpdateServerInstaller, id, folder, retries),
                                  Failure::Keep, "Agent installer was Downloaded successfully: %1%");
    KLOG_EXIT();
    return result;
}

std::unique_ptr<Common::DownloadFileResponseInfo> FileProvider::DownloadPolicy(std::uint32_t id) {
    KLOG_ENTER();
    const auto folder = Common::Paths(Common::Paths::Temp).AppData() / "Downloads" / "Policy";
    auto result = DownloadChecked(MakeRequest(Common::DownloadFileType::Policy, id, folder.string(), 1),
                                  Failure::Delete, nullptr);
    KLOG_EXIT();
    return result;
}

std::unique_ptr<std::string> FileProvider::DownloadConfigurationString(std::uint32_t id) {
    KLOG_ENTER();
    auto text = DownloadFileString(Common::DownloadFileType::AgentProfile, id);
    KLOG_EXIT();
    return text;
}

std::unique_ptr<std::string> FileProvider::DownloadGatewaysString(std::uint32_t id) {
    KLOG_ENTER();
    auto text = DownloadFileString(Common::DownloadFileType::Gateway, id);
    KLOG_EXIT();
    return text;
}

std::unique_ptr<Common::DownloadFileResponseInfo> FileProvider::DownloadChecked(
    const Common::DownloadFileRequestInfo& request, Failure failure, const char* successLine) {
    auto result = DownloadFileSync(request);
    if (!result) return nullptr;
    // The size check comes first; a file that fails the digest check is deleted whatever its type.
    const bool sizeOk = CheckDownload(request, *result);
    if (sizeOk && CheckDigest(request, *result)) {
        if (successLine) KLOG_INF(boost::format(successLine) % result->path);
        return result;
    }
    if (!sizeOk && failure == Failure::Keep) return nullptr;
    DeleteDownloaded(result->path);
    return nullptr;
}

std::unique_ptr<Common::DownloadFileResponseInfo> FileProvider::DownloadFileSync(
    const Common::DownloadFileRequestInfo& request) {
    KLOG_ENTER();
    const auto address = GeneratorDownloadUrl(_manager).GetDownloadUrl(request);
    const fs::path folder(request.path);
    std::error_code error;
    const bool exists = fs::exists(folder, error);
    if (error) KLOG_ERR(boost::format("Error checking if download file exists: %1%") % error.message());
    if (!exists && !error) {
        if (!Common::Platform::CreateOwnerOnlyFolders(folder, error)) {
            KLOG_ERR(boost::format("Can't create the required directories in download %1%, error message: %2%") %
                     request.path % error.message());
            KLOG_EXIT();
            return nullptr;
        }
    }
    KLOG_INF(boost::format("Downloading file %1% through HTTP client") % static_cast<std::string>(request));
    auto result = Common::IO::HttpContentDownloader(request).GenerateDownload(address);
    KLOG_EXIT();
    return result;
}

std::unique_ptr<std::string> FileProvider::DownloadFileString(Common::DownloadFileType type, std::uint32_t id) {
    KLOG_ENTER();
    const auto request = MakeRequest(type, id, "", 1);
    const auto address = GeneratorDownloadUrl(_manager).GetDownloadUrl(request);
    auto result = Common::IO::HttpContentDownloader(request).GenerateDownload(address);
    if (result && CheckDownload(request, *result)) {
        KLOG_DBG("Valid download");
        KLOG_EXIT();
        return std::make_unique<std::string>(std::move(result->content));
    }
    KLOG_WRN("Invalid download");
    KLOG_EXIT();
    return nullptr;
}

bool FileProvider::CheckDownload(const Common::DownloadFileRequestInfo& request,
                                 Common::DownloadFileResponseInfo& response) {
    KLOG_ENTER();
    const auto missmatch = [&](std::uint64_t reported) {
        std::error_code error;
        const auto onDisk = fs::file_size(response.path, error);
        if (!error)
            KLOG_ERR(boost::format("Downloaded file missmatch: file size reported by server (%1% bytes) and file size "
                                   "downloaded (%2% bytes). File name is %3%") %
                     reported % onDisk % response.path);
    };
    bool passed = false;
    if (request.type == Common::DownloadFileType::RemoteControlAgent ||
        request.type == Common::DownloadFileType::UpdateServerInstaller) {
        passed = CheckFileSize(response.path, response.size);
    } else if (request.type == Common::DownloadFileType::Package && request.expectedLength) {
        passed = CheckFileSize(response.path, *request.expectedLength);
        if (!passed) missmatch(*request.expectedLength);
    } else {
        Common::FileVersionInformationRequest question;
        question.type = static_cast<std::int32_t>(request.type);
        question.id = request.id;
        const auto information = TryGetRemoteFileInformation(question);
        if (!information) {
            KLOG_ERR("Cannot retrieve file information...");
        } else if (request.type == Common::DownloadFileType::AgentProfile ||
                   request.type == Common::DownloadFileType::Gateway) {
            passed = response.content.size() == information->length;
            if (!passed)
                KLOG_ERR(boost::format("Configuration file missmatch: file size reported by server (%1% bytes) and "
                                       "file size downloaded (%2% bytes). File name is %3% ") %
                         information->length % response.content.size() % response.path);
        } else {
            passed = CheckFileSize(response.path, information->length);
            if (!passed) missmatch(information->length);
        }
    }
    KLOG_EXIT();
    return passed;
}

bool FileProvider::CheckFileSize(const std::string& path, std::uint64_t expectedSize) {
    if (expectedSize == 0) {
        KLOG_WRN(boost::format("Expected file size is 0 for file %1%, skipping size validation") % path);
        return true;
    }
    if (path.empty()) {
        KLOG_ERR("The name of file is empty");
        return false;
    }
    std::error_code error;
    if (!fs::exists(path, error) || error) {
        KLOG_ERR(boost::format("Could not verify file existence %1%") % path);
        return false;
    }
    const auto size = fs::file_size(path, error);
    if (error) {
        KLOG_ERR(boost::format("Could not get file size %1% error : %2% ") % path % error.message());
        return false;
    }
    return size == expectedSize;
}

bool FileProvider::CheckDigest(const Common::DownloadFileRequestInfo& request,
                               Common::DownloadFileResponseInfo& response) {
    response.sha256 =
        response.path.empty() ? Common::Sha256OfText(response.content) : Common::Sha256OfFile(response.path);
    if (!request.expectedSha256) return true;
    if (!response.sha256.empty() && boost::algorithm::to_lower_copy(*request.expectedSha256) == response.sha256)
        return true;
    KLOG_ERR(boost::format("Downloaded file digest mismatch: SHA-256 reported by server %1% and SHA-256 downloaded "
                           "%2%. File name is %3%") %
             *request.expectedSha256 % response.sha256 % response.path);
    return false;
}

std::unique_ptr<Common::FileInformationResponseInfo> FileProvider::TryGetRemoteFileInformation(
    const Common::FileVersionInformationRequest& request) {
    try {
        return _manager->GetRemoteFileInformation(request);
    } catch (const std::exception&) {
        KLOG_ERR("Could not get remote file information");
    } catch (...) {
        KLOG_ERR("Could not get remote file information");
    }
    return nullptr;
}

}  // namespace Korvel::CORE
