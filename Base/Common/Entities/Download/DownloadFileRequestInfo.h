#pragma once

#include "Base/Common/Entities/Download/DownloadFileType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Common {

/// One download request: what to fetch and into which folder.
class DownloadFileRequestInfo {
public:
    std::uint32_t Id = static_cast<std::uint32_t>(-1);  ///< -1 when not set
    DownloadFileType Type = DownloadFileType::None;
    std::string Path;  ///< the download folder
    std::uint32_t CurrentRetry = 0;
    std::uint32_t MaxRetries = 0;
    /// Size of the complete file when the caller knows it (not part of the record's text forms).
    std::optional<std::uint64_t> expectedSize;
};

}  // namespace Korvel::Common
