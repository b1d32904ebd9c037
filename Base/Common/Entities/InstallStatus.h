#pragma once

#include <cstdint>

namespace Korvel::Common {

/// Result of an agent self-update run, 0 to 14 (values without a name are not set by the updater).
enum InstallStatus : std::int32_t {
    INSTALL_FILE_STATUS_UNUSABLE = 0,
    INSTALL_STARTING_INSTALLER = 3,
    INSTALL_INSTALLER_FAILED = 4,
    INSTALL_INSTALLER_ENDED = 5,
    INSTALL_INSTALLER_AT_HAND = 7,
    INSTALL_UPDATING_ON_SERVER = 8,
    INSTALL_INSTALLER_SUCCEEDED = 9,
    INSTALL_DOWNLOAD_FAILED = 10,
    INSTALL_UNKNOWN_FILE_STATUS = 11,
    INSTALL_UP_TO_DATE = 12,
    INSTALL_NO_INSTALLER_FILE = 13,
    INSTALL_NO_VERSION_ON_SERVER = 14,
};

}  // namespace Korvel::Common
