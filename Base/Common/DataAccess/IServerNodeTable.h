#pragma once

#include <optional>
#include <string>

namespace Korvel::Common {

/// The stored communication node and tenant of each configured server address ("SERVER_DATA").
class IServerNodeTable {
public:
    virtual ~IServerNodeTable() = default;
    /// The node URL stored for the address; empty when there is none.
    virtual std::optional<std::string> GetCommunicationsNode(const std::string& address) = 0;
    /// The tenant stored for the address; empty when there is none.
    virtual std::optional<std::string> GetTenant(const std::string& address) = 0;
    /// Inserts or replaces the row of the address; true on success.
    virtual bool SaveServerData(const std::string& address, const std::string& node, const std::string& tenant) = 0;
};

}  // namespace Korvel::Common
