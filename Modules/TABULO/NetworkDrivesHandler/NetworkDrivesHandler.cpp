#include "Modules/TABULO/NetworkDrivesHandler/NetworkDrivesHandler.h"

#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/DataAccess/NetworkDrivesDatasource.h"

namespace Korvel::Tabulo {

std::optional<std::vector<NetworkDriveInfo>> NetworkDrivesHandler::GetMappedDrivesFromAPI() {
    KLOG_DBG("Not implemented for this SO");
    return std::vector<NetworkDriveInfo>{};
}

std::optional<std::vector<NetworkDriveInfo>> NetworkDrivesHandler::GetFromDb() {
    return V2::NetworkDrivesDatasource::Get();
}

bool NetworkDrivesHandler::Save(NetworkDriveInfo&& drive) { return V2::NetworkDrivesDatasource::Set(drive); }

bool NetworkDrivesHandler::TruncateNetworkDrivesTable() {
    return V2::NetworkDrivesDatasource::TruncateNetworkDrivesTable();
}

}  // namespace Korvel::Tabulo
