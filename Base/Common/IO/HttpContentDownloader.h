#pragma once

#include "Base/Common/Entities/Download/CommunicationsServerInfo.h"
#include "Base/Common/Entities/Download/DownloadFileRequestInfo.h"
#include "Base/Common/Entities/Download/DownloadFileResponseInfo.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Common::IO {

/// Entry point of the agent's downloads: adds the tenant and version fields, keeps the answer in
/// memory or a file by request type, and never lets a standard exception out.
class HttpContentDownloader {
public:
    using Headers = std::map<std::string, std::string>;

    explicit HttpContentDownloader(DownloadFileRequestInfo request,
                                   std::chrono::milliseconds phaseLimit = std::chrono::milliseconds(30000));

    /// Downloads from the server's URL; null when there is no server, the URL is invalid or it failed.
    std::unique_ptr<DownloadFileResponseInfo> GenerateDownload(const std::optional<CommunicationsServerInfo>& server);
    /// The body in memory; null on failure.
    std::unique_ptr<DownloadFileResponseInfo> GetContent(const std::string& url, const Headers& headers);
    /// The final file (types 0 and 6 resume); null on failure.
    std::unique_ptr<DownloadFileResponseInfo> GetFile(const std::string& url, const std::string& fileName,
                                                      const Headers& headers);

private:
    DownloadFileRequestInfo _request;
    std::chrono::milliseconds _phaseLimit;
};

}  // namespace Korvel::Common::IO
