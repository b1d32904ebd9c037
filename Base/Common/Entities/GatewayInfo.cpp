#include "Base/Common/Entities/GatewayInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"

namespace Korvel::Common {

using namespace ConfigurationPtree;

GatewayInfo& GatewayInfo::operator=(const boost::property_tree::ptree& tree) {
    port = GetOr<std::uint16_t>(tree, "port", 0);
    address = GetOr<std::string>(tree, "address", "");
    security = GetOr<bool>(tree, "security", true);
    name = GetOr<std::string>(tree, "name", "");
    position = GetOr<std::int32_t>(tree, "position", 1);
    return *this;
}

GatewayInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("port", std::to_string(port));
    tree.put("address", address);
    tree.put("security", BoolText(security));
    tree.put("name", name);
    tree.put("position", std::to_string(position));
    return tree;
}

boost::property_tree::ptree GatewayInfo::SerializeGateways(const std::vector<GatewayInfo>& gateways) {
    boost::property_tree::ptree tree;
    tree.add_child("gateways", GetChildArrayFromVector(gateways));
    return tree;
}

std::vector<GatewayInfo> GatewayInfo::DeSerializeGateways(const boost::property_tree::ptree& tree) {
    std::vector<GatewayInfo> gateways;
    const auto list = tree.get_child_optional("gateways");
    if (!list) return gateways;
    gateways.reserve(list->size());
    for (const auto& [key, child] : *list) {
        GatewayInfo gateway;
        gateway = child;
        gateways.push_back(std::move(gateway));
    }
    return gateways;
}

}  // namespace Korvel::Common
