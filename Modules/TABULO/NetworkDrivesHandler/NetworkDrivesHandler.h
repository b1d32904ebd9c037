#pragma once

#include "Modules/TABULO/NetworkDrivesHandler/NetworkDriveInfo.h"

#include <optional>
#include <vector>

namespace Korvel::Tabulo {

/// The session's mapped drives and their table; no state.
class NetworkDrivesHandler {
public:
    /// The mapped drives of the calling session. Not available on this platform: a present,
    /// empty list.
    std::optional<std::vector<NetworkDriveInfo>> GetMappedDrivesFromAPI();
    std::optional<std::vector<NetworkDriveInfo>> GetFromDb();
    bool Save(NetworkDriveInfo&& drive);
    bool TruncateNetworkDrivesTable();
};

}  // namespace Korvel::Tabulo
