#include "Base/Common/Entities/Configuration/HelvioConfigurationInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

HelvioConfigurationInfo::HelvioConfigurationInfo(const boost::property_tree::ptree& tree) { *this = tree; }

HelvioConfigurationInfo& HelvioConfigurationInfo::operator=(const boost::property_tree::ptree& tree) {
    showIcon = ReadTrueFlag(tree, "showIcon", showIcon);
    proxyIPAddress = GetOptional<std::string>(tree, "proxyIPAddress");
    proxyPort = GetOptional<std::int32_t>(tree, "proxyPort");
    proxyUser = GetOptional<std::string>(tree, "proxyUser");
    proxyPassword = GetOptional<std::string>(tree, "proxyPassword");
    portKontrel = GetOptional<std::int32_t>(tree, "portKontrel");
    if (proxyIPAddress && !proxyPort) proxyPort = DEFAULT_PROXY_PORT;
    return *this;
}

HelvioConfigurationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("showIcon", BoolText(showIcon));
    if (proxyIPAddress) tree.put("proxyIPAddress", *proxyIPAddress);
    if (proxyPort) tree.put("proxyPort", std::to_string(*proxyPort));
    if (proxyUser) tree.put("proxyUser", *proxyUser);
    if (proxyPassword) tree.put("proxyPassword", *proxyPassword);
    if (portKontrel) tree.put("portKontrel", std::to_string(*portKontrel));
    return tree;
}

std::ostream& operator<<(std::ostream& out, const HelvioConfigurationInfo& section) {
    return out << Serialize(section);
}

}  // namespace Korvel::Common
