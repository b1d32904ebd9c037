#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Korvel::Common {

/// What a download brought back.
class DownloadFileResponseInfo {
public:
    bool success = false;
    /// The file written, for downloads to a file.
    std::string path;
    /// The text received, for downloads into memory.
    std::string content;
    /// Left at the epoch by the shared library's downloads.
    std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time{};
    /// Length in bytes of the file or the content.
    std::uint64_t size = 0;
    /// Lower-case hexadecimal SHA-256 of the final file or content, once the file provider checked it.
    std::string sha256;
};

}  // namespace Korvel::Common
