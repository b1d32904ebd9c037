#include "Base/Common/DataAccess/ServerData.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <exception>

namespace Korvel::Common::V2 {

namespace {

// One text column of the node's row; `column` is one of the table's own column names.
std::optional<std::string> ReadNodeColumn(const char* column, const std::string& originalNode) {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence(
            std::string("SELECT ") + column + " FROM SERVER_DATA WHERE original_node = '{1}'", {originalNode});
        if (rows.empty() || rows.front().empty()) return std::nullopt;
        // The columns are nullable; NULL reads as no value.
        const auto& cell = rows.front().front();
        if (std::holds_alternative<SentenceNull>(cell)) return std::nullopt;
        return std::get<std::string>(cell);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable execute query: %1%") % error.what());
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> ServerData::GetCommunicationsNode(const std::string& originalNode) {
    return ReadNodeColumn("communication_node", originalNode);
}

std::optional<std::string> ServerData::GetTenant(const std::string& originalNode) {
    return ReadNodeColumn("tenant", originalNode);
}

bool ServerData::SaveServerData(const std::string& originalNode, const std::string& communicationNode,
                                const std::string& tenant) {
    try {
        DataBase unit;
        unit.ExecuteSentence(
            "INSERT OR REPLACE INTO SERVER_DATA (original_node, communication_node, tenant) VALUES ('{1}', '{2}', "
            "'{3}')",
            {originalNode, communicationNode, tenant});
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Inserting or replacing into table SERVER_DATA error: %1%") % error.what());
        return false;
    }
}

}  // namespace Korvel::Common::V2
