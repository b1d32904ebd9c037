#pragma once

#include <optional>
#include <string>

namespace Korvel::Common {

/// The server to download from.
struct CommunicationsServerInfo {
    std::string url;
    std::optional<std::string> tenantAlias;
};

}  // namespace Korvel::Common
