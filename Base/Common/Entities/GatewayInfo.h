#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common {

/// A remote-support gateway.
class GatewayInfo {
public:
    std::uint16_t port = 0;
    std::string address;
    bool security = false;
    std::string name;
    std::int32_t position = 0;

    GatewayInfo() = default;
    GatewayInfo(const GatewayInfo&) = default;
    GatewayInfo(GatewayInfo&&) = default;
    GatewayInfo& operator=(const GatewayInfo&) = default;
    GatewayInfo& operator=(GatewayInfo&&) = default;

    /// Replaces every field: a missing or bad key gives port 0, empty texts, security true, position 1.
    GatewayInfo& operator=(const boost::property_tree::ptree& tree);
    /// "port", "address", "security", "name", "position".
    operator boost::property_tree::ptree() const;
    bool operator==(const GatewayInfo& other) const = default;

    /// {"gateways": [gateway, ...]}; "gateways" is "" for no gateway.
    static boost::property_tree::ptree SerializeGateways(const std::vector<GatewayInfo>& gateways);
    /// The gateways under "gateways", in order; none when the key is missing.
    static std::vector<GatewayInfo> DeSerializeGateways(const boost::property_tree::ptree& tree);
};

}  // namespace Korvel::Common
