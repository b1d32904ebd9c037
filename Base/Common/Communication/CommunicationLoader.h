#pragma once

#include "Base/Common/Communication/ICommunicationLoader.h"
#include "Base/Common/Communication/TimedMutexInfo.h"
#include "Base/Common/DataAccess/IServerNodeTable.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace Korvel::Common {

/// The communication node in use: the server address with the node URL and tenant the database
/// records for it, the node liveness test and the routing steps.
class CommunicationLoader : public ICommunicationLoader {
public:
    /// The node texts kept beside the settings.
    struct NodeState {
        std::string serverAddressInUse;
        std::string tenantAlias;
        std::string communicationNodeAddress;
        std::string configuredServerAddress;
    };

    /// The process's loader, created on first use with the process's pacing lock and the agent
    /// database's node table.
    static std::shared_ptr<CommunicationLoader> GetInstance();

    explicit CommunicationLoader(std::shared_ptr<IServerNodeTable> nodes = nullptr,
                                 std::shared_ptr<TimedMutexInfo> pacing = TimedMutexInfoStorage::GetHttpMutex(),
                                 std::chrono::milliseconds phaseLimit = std::chrono::milliseconds(30000));

    /// Keeps a copy of the settings; their address in use becomes the configured address, with
    /// the node URL and tenant stored for it.
    void Set(const CommunicationsInfo& info) override;
    /// A copy of the settings carrying the current node state (the node URL as the address in use
    /// when one is known).
    CommunicationsInfo GetCurrentInfo() override;

    /// The table the lookups read.
    void SetServerNodeTable(std::shared_ptr<IServerNodeTable> nodes);
    /// Stores the address in use and looks up its node URL and tenant.
    void SetServerAddress(const std::string& serverAddressInUse);
    /// The state, with the address in use replaced by the node URL when one is known (kept replaced).
    NodeState GetCurrentState();
    /// The node stored for a configured address; empty text when none.
    std::string GetAddress(const std::string& address);
    /// The tenant stored for a configured address; empty text when none.
    std::string GetTenant(const std::string& address);
    /// True when <url>/CommunicationNodeV2/test answers "true"; only conserver paths are asked.
    bool ValidateEndpointTest(const std::string& url);
    /// Whether the address in use answers the liveness request at all.
    bool ValidAddress();
    /// Reads a routing reply {"tenant", "url"}; a JSON parse error is thrown.
    bool ProcessResponse(const std::string& body);
    /// Address in use := routed URL without trailing "/"; tenant := routed tenant.
    void EditCurrentInfo();
    /// Stores the node and tenant of a configured address.
    bool SaveServerInfo(const std::string& tenant, const std::string& nodeUrl, const std::string& address);

private:
    CommunicationsInfo _info;
    NodeState _state;
    std::string _routedTenant;
    std::string _routedUrl;
    std::mutex _mutex;
    std::shared_ptr<TimedMutexInfo> _pacing;
    std::shared_ptr<IServerNodeTable> _nodes;
    std::chrono::milliseconds _phaseLimit;
};

}  // namespace Korvel::Common
