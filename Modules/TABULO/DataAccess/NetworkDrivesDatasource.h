#pragma once

#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"

#include <optional>
#include <vector>

namespace Korvel::Tabulo::V2 {

/// The table TABULO_NETWORK_DRIVES; each operation one unit of work of its own, errors logged.
class NetworkDrivesDatasource {
public:
    /// Every row in table order; absent when the table is empty or on failure.
    static std::optional<std::vector<NetworkDriveInfo>> Get();
    /// Inserts one row; false on failure.
    static bool Set(const NetworkDriveInfo& drive);
    /// Deletes every row; false on failure.
    static bool TruncateNetworkDrivesTable();
};

}  // namespace Korvel::Tabulo::V2
