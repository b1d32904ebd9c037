#pragma once

#include "Base/Common/Entities/IRestRequest.h"
#include "Base/Common/IdentificationSystem/FirstInventory/FirstInventoryInfo.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::CORE {

/// What the agent posts to a communication node's "/register".
class RegisterRequest : public Common::IRestRequest {
public:
    std::string hwHash;
    /// Sent only when present (also when empty).
    std::optional<std::string> guid;
    std::string token;
    std::uint16_t agentPort = 0;
    std::string agentVersion;
    /// The agent's own address on the connection to the node.
    std::string usedIp;
    /// Sent first, and only when present.
    std::optional<Common::FirstInventoryInfo> firstInventory;

    RegisterRequest() = default;
    RegisterRequest(const RegisterRequest&) = default;
    RegisterRequest& operator=(const RegisterRequest&) = default;
    virtual ~RegisterRequest() = default;

    /// "firstInventory" (when present), "hwHash", "agentVersion", "guid" (when present), "token",
    /// "agentPort" (decimal), "usedIp".
    operator boost::property_tree::ptree() const override;
};

}  // namespace Korvel::CORE
