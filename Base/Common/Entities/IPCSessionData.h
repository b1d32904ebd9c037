#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Korvel::Common {

/// One user session registered with the service over IPC.
struct IPCSessionData {
    std::string userName;
    std::uint64_t processId = 0;
    std::filesystem::path processPath;
    std::uint64_t userId = 0;
};

}  // namespace Korvel::Common
