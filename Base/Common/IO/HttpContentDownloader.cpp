#include "Base/Common/IO/HttpContentDownloader.h"

#include "Base/Common/IO/HttpDownloader.h"
#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/format.hpp>

#include <filesystem>

namespace Korvel::Common::IO {

namespace {
const char* const HEADER_KEY = "X-KORVEL-TENANT-ALIAS";
const char* const KORVEL_VERSION_KEY = "X_KORVEL_AGENT_VERSION";
}  // namespace

HttpContentDownloader::HttpContentDownloader(DownloadFileRequestInfo request, std::chrono::milliseconds phaseLimit)
    : _request(std::move(request)), _phaseLimit(phaseLimit) {}

std::unique_ptr<DownloadFileResponseInfo> HttpContentDownloader::GenerateDownload(
    const std::optional<CommunicationsServerInfo>& server) {
    KLOG_ENTER();
    if (!server) {
        KLOG_ERR("Empty url, download will not start");
        return nullptr;
    }
    const std::string& url = server->url;
    const Headers headers = {{HEADER_KEY, server->tenantAlias.value_or("")}, {KORVEL_VERSION_KEY, GetAgentVersion()}};
    const URIHandler uri(url);
    if (!uri.IsValidUri() || uri.GetHost().empty()) {
        KLOG_ERR("Invalid url, download will not start ");
        return nullptr;
    }
    std::unique_ptr<DownloadFileResponseInfo> result;
    if (_request.type == DownloadFileType::AgentProfile || _request.type == DownloadFileType::Gateway) {
        KLOG_INF(boost::format(" Downloading content from: %1% ") % url);
        result = GetContent(url, headers);
    } else {
        const std::string name = (boost::format("%1%.Download%2%") % static_cast<std::uint32_t>(_request.id) %
                                  static_cast<std::uint32_t>(static_cast<std::int32_t>(_request.type)))
                                     .str();
        KLOG_INF(boost::format(" Downloading file from: %1% ") % url);
        result = GetFile(url, name, headers);
    }
    KLOG_EXIT();
    return result;
}

std::unique_ptr<DownloadFileResponseInfo> HttpContentDownloader::GetContent(const std::string& url,
                                                                            const Headers& headers) {
    try {
        auto body = HttpDownloader(_request, _phaseLimit).DownloadContent(url, headers);
        auto result = std::make_unique<DownloadFileResponseInfo>();
        result->success = true;
        result->size = body.size();
        result->content = std::move(body);
        return result;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error downloading content:  %1%") % error.what());
        return nullptr;
    }
}

std::unique_ptr<DownloadFileResponseInfo> HttpContentDownloader::GetFile(const std::string& url,
                                                                         const std::string& fileName,
                                                                         const Headers& headers) {
    try {
        HttpDownloader downloader(_request, _phaseLimit);
        const bool resumes =
            _request.type == DownloadFileType::Package || _request.type == DownloadFileType::RemoteControlAgent;
        const std::string path = resumes ? downloader.DownloadFileWithResume(url, fileName, headers)
                                         : downloader.DownloadFile(url, fileName, headers);
        std::error_code error;
        if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
            KLOG_WRN(boost::format("Can not find path: %1% ") % path);
            return nullptr;
        }
        auto result = std::make_unique<DownloadFileResponseInfo>();
        result->success = true;
        result->path = path;
        result->size = HttpDownloader::GetFileSize(path);
        return result;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error downloading file from %1% : %2%") % url % error.what());
        return nullptr;
    }
}

}  // namespace Korvel::Common::IO
