#pragma once

#include <string>

namespace Korvel::Common {

/// Settings of the remote-control workstation agent, as KONTREL_DATA_TABLE holds them.
struct KontrelConfigurationInfo {
    bool enabled = false;     ///< the workstation agent may be installed
    std::string downloadUrl;  ///< where its installer is downloaded
};

}  // namespace Korvel::Common
