#include "Modules/TABULO/DataAccess/NetworkDrivesDatasource.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/DataAccess/SentenceCells.h"

#include <boost/format.hpp>

#include <exception>

namespace Korvel::Tabulo::V2 {

using Korvel::Common::V2::DataBase;

std::optional<std::vector<NetworkDriveInfo>> NetworkDrivesDatasource::Get() {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT id, Unit, Path, Server FROM TABULO_NETWORK_DRIVES");
        if (rows.empty()) return std::nullopt;
        std::vector<NetworkDriveInfo> drives;
        for (const auto& row : rows) {
            if (row.size() < 4) continue;
            NetworkDriveInfo drive;
            drive.id = static_cast<std::uint64_t>(CellInteger(row[0]));
            drive.unit = CellText(row[1]);
            drive.path = CellText(row[2]);
            drive.server = CellText(row[3]);
            drives.push_back(std::move(drive));
        }
        return drives;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error Create Network Drives Table: %1%") % error.what());
        return std::nullopt;
    }
}

bool NetworkDrivesDatasource::Set(const NetworkDriveInfo& drive) {
    try {
        DataBase unit;
        // The id is the drive's 64-bit hash; SQLite keeps it as the signed integer of the same bits.
        unit.ExecuteSentence("INSERT INTO TABULO_NETWORK_DRIVES (id, Unit, Path, Server) VALUES ({1}, {2}, {3}, {4})",
                             {static_cast<std::int64_t>(drive.id), drive.unit, drive.path, drive.server});
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error Create Network Drives Table: %1%") % error.what());
        return false;
    }
}

bool NetworkDrivesDatasource::TruncateNetworkDrivesTable() {
    try {
        DataBase unit;
        unit.ExecuteSentence("DELETE FROM TABULO_NETWORK_DRIVES");
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error Truncate Network Drives Table: %1%") % error.what());
        return false;
    }
}

}  // namespace Korvel::Tabulo::V2
