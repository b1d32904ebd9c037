#include "Modules/TABULO/DataAccess/NetworkDrivesDatasource.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <exception>
#include <variant>

namespace Korvel::Tabulo::V2 {

using Korvel::Common::V2::DataBase;
using Korvel::Common::V2::SentenceValue;

namespace {

std::uint64_t CellNumber(const SentenceValue& cell) {
    return std::visit(
        [](const auto& value) -> std::uint64_t {
            using Cell = std::decay_t<decltype(value)>;
            if constexpr (std::is_arithmetic_v<Cell>)
                return static_cast<std::uint64_t>(value);
            else if constexpr (std::is_same_v<Cell, std::string>)
                return std::stoull(value);
            else
                return 0;
        },
        cell);
}

std::string CellText(const SentenceValue& cell) {
    const auto* text = std::get_if<std::string>(&cell);
    return text != nullptr ? *text : "";
}

}  // namespace

std::optional<std::vector<NetworkDriveInfo>> NetworkDrivesDatasource::Get() {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT id, Unit, Path, Server FROM TABULO_NETWORK_DRIVES");
        if (rows.empty()) return std::nullopt;
        std::vector<NetworkDriveInfo> drives;
        for (const auto& row : rows) {
            if (row.size() < 4) continue;
            NetworkDriveInfo drive;
            drive.id = CellNumber(row[0]);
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
