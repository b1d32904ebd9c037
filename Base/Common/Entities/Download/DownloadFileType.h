#pragma once

#include <cstdint>

namespace Korvel::Common {

/// What a download fetches; decides memory or file, resume and range confirmation.
enum class DownloadFileType : std::int32_t {
    None = -1,
    Package = 0,
    Catalog = 1,
    AgentProfile = 2,
    Policy = 3,
    Gateway = 4,
    AgentInstaller = 5,
    KontrelAgent = 6,
    AgentInstallerByRenova = 7,
};

}  // namespace Korvel::Common
