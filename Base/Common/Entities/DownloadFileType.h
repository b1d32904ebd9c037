#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Common {

/// What a download fetches; -1 (no enumerator) stands for no type.
enum class DownloadFileType : std::int32_t {
    Package = 0,
    Catalog = 1,
    AgentProfile = 2,
    Policy = 3,
    Gateway = 4,
    AgentInstaller = 5,
    RemoteControlAgent = 6,
    UpdateServerInstaller = 7,
};

/// "Package", "Catalog", "AgentProfile", "Policy", "Gateway", "AgentInstaller"; "Unknown" for
/// any other value (6 and 7 included).
std::string DownloadFileTypeName(std::int32_t type);

}  // namespace Korvel::Common
