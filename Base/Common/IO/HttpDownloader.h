#pragma once

#include "Base/Common/Entities/Download/DownloadFileRequestInfo.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace Korvel::Common::IO {

/// Turns a URL into the text of the body or a file in the request's download folder, resuming a
/// partial temporary file with a byte range and naming the result after the server or the URL.
class HttpDownloader {
public:
    /// Header fields of a request, ordered by name.
    using Headers = std::map<std::string, std::string>;

    /// `phaseLimit` bounds every network phase (connect, handshake, write, each read).
    explicit HttpDownloader(DownloadFileRequestInfo request,
                            std::chrono::milliseconds phaseLimit = std::chrono::milliseconds(30000));

    /// The response body; throws on transport errors, time-outs, a status other than 200, size mismatch.
    std::string DownloadContent(const std::string& url, const Headers& headers);
    /// Downloads into `fileName` in the download folder and renames it; returns the final path. Throws.
    std::string DownloadFile(const std::string& url, const std::string& fileName, const Headers& headers);
    /// DownloadFile continuing a partial temporary file; the final path, or empty text on failure.
    std::string DownloadFileWithResume(const std::string& url, const std::string& fileName, Headers headers);
    /// Size of a file; 0 when absent or unreadable.
    static std::uint64_t GetFileSize(const std::string& path);
    /// Removes a file and logs the outcome.
    static void RemoveFile(const std::string& path);

private:
    template <typename Message>
    std::string ProcessFileResponse(const Message& response, const std::string& temporaryPath, const std::string& url);

    DownloadFileRequestInfo _request;
    std::chrono::milliseconds _phaseLimit;
};

}  // namespace Korvel::Common::IO
