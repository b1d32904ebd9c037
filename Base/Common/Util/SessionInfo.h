#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Common {

/// A user session as the software-delivery module sees it.
struct SessionInfo {
    std::string userName;
    std::string sessionId;
    /// The session user's id.
    std::uint64_t userId = 0;
};

}  // namespace Korvel::Common
