#pragma once

#include <cstdint>

namespace Korvel::Common {

/// Installer requests of the push channels.
enum AgentInstallerCodes : std::int32_t {
    /// Update the agent now.
    AGENT_INSTALLER_UPDATE_NOW = 0,
};

}  // namespace Korvel::Common
