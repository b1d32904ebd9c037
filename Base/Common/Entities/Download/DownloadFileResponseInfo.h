#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Korvel::Common {

/// The result of a download.
class DownloadFileResponseInfo {
public:
    bool success = false;
    std::string filePath;
    std::string content;
    std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> date{};
    std::uint64_t size = 0;
};

}  // namespace Korvel::Common
