#pragma once

#include "Base/Common/Entities/CommunicationsServerInfo.h"
#include "Base/Common/Entities/DownloadFileRequestInfo.h"
#include "CORE/CommunicationSystem/Client/IClientManager.h"

#include <memory>
#include <optional>

namespace Korvel::CORE {

/// Builds the address (and tenant alias) of a download from the client manager's current node.
class GeneratorDownloadUrl {
public:
    /// The agent-update path under the node's base address.
    static constexpr const char* RENOVA_ENDPOINT = "/api/agentupdate/com.korvelware.dexmon.agent.mac";

    explicit GeneratorDownloadUrl(std::weak_ptr<IClientManager> manager);

    /// None for type -1, without a node, or when the address is not a valid URI.
    std::optional<Common::CommunicationsServerInfo> GetDownloadUrl(const Common::DownloadFileRequestInfo& request);

private:
    std::weak_ptr<IClientManager> _manager;
};

}  // namespace Korvel::CORE
