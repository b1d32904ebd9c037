#pragma once

#include <cstdint>
#include <string>

namespace Korvel::UnixInstaller {

/// The server URL and agent profile id read from the bundle's "agent.config".
struct AgentConfig {
    /// 0 when the file names none.
    std::int32_t profileId = 0;
    /// Empty when the file names none.
    std::string url;
};

}  // namespace Korvel::UnixInstaller
