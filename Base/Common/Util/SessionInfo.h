#pragma once

#include <string>

namespace Korvel::Common {

/// A user session as the software-delivery module sees it.
struct SessionInfo {
    std::string userName;
    std::string sessionId;
};

}  // namespace Korvel::Common
