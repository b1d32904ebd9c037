#pragma once

#include <cstdint>

namespace Korvel::Common {

/// The agent configuration document (the profile the server sends).
class AgentConfigurationInfo {
public:
    std::uint64_t profile = 0;
};

}  // namespace Korvel::Common
