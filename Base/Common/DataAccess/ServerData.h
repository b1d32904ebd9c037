#pragma once

#include "Base/Common/DataAccess/IServerNodeTable.h"

#include <optional>
#include <string>

namespace Korvel::Common::V2 {

/// The SERVER_DATA table: for each configured server address, the communication node and tenant
/// the agent learned for it.
class ServerData : public IServerNodeTable {
public:
    /// The communication node stored for `originalNode`; empty when there is none or on error.
    std::optional<std::string> GetCommunicationsNode(const std::string& originalNode) override;
    /// The tenant stored for `originalNode`; empty when there is none or on error.
    std::optional<std::string> GetTenant(const std::string& originalNode) override;
    /// Stores the pair for `originalNode`, replacing an earlier one; false (logged) on error.
    bool SaveServerData(const std::string& originalNode, const std::string& communicationNode,
                        const std::string& tenant) override;
};

}  // namespace Korvel::Common::V2
