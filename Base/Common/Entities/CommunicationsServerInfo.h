#pragma once

#include <optional>
#include <string>

namespace Korvel::Common {

/// A server to download from: its address and the tenant alias sent in the tenant header.
struct CommunicationsServerInfo {
    std::string url;
    std::optional<std::string> tenantAlias;

    bool operator==(const CommunicationsServerInfo&) const = default;
};

}  // namespace Korvel::Common
