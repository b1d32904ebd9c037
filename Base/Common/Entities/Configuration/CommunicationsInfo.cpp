#include "Base/Common/Entities/Configuration/CommunicationsInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

CommunicationsInfo& CommunicationsInfo::operator=(const boost::property_tree::ptree& tree) {
    // The profile's port is kept as its low 16 bits.
    port = static_cast<std::uint16_t>(GetRequired<std::uint64_t>(tree, "port"));
    registerPeriod = std::chrono::minutes(static_cast<std::chrono::minutes::rep>(
        GetOr<std::uint64_t>(tree, "registerPeriod", DEFAULT_REGISTER_PERIOD.count())));
    configurationPeriod = std::chrono::minutes(static_cast<std::chrono::minutes::rep>(
        GetOr<std::uint64_t>(tree, "configurationPeriod", DEFAULT_CONFIGURATION_PERIOD.count())));
    isEnableServerNotification = GetOr<bool>(tree, "isEnableServerNotification", false);
    serverNotificationUrl = GetOr<std::string>(tree, "serverNotificationUrl", "");
    remoteMessaging = GetOr<std::string>(tree, "remoteMessaging", "");
    for (const auto& address : PtreeChildToStringVector(tree, "serverAddress")) serverAddress.push(address);
    return *this;
}

CommunicationsInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("port", std::to_string(port));
    tree.put("isEnableServerNotification", BoolText(isEnableServerNotification));
    tree.put("serverNotificationUrl", serverNotificationUrl);
    tree.put("remoteMessaging", remoteMessaging);
    tree.put("registerPeriod", std::to_string(registerPeriod.count()));
    tree.put("configurationPeriod", std::to_string(configurationPeriod.count()));
    boost::property_tree::ptree addresses;
    std::size_t position = 0;
    for (const auto& address : serverAddress.Values())
        addresses.push_back({std::to_string(position++), boost::property_tree::ptree(address)});
    tree.add_child("serverAddress", addresses);
    return tree;
}

bool CommunicationsInfo::operator==(const CommunicationsInfo& other) const {
    return port == other.port && registerPeriod == other.registerPeriod &&
           configurationPeriod == other.configurationPeriod && serverAddressInUse == other.serverAddressInUse &&
           tenantAlias == other.tenantAlias && communicationNodeAddress == other.communicationNodeAddress &&
           configuredServerAddress == other.configuredServerAddress && serverAddress == other.serverAddress &&
           serverNotificationUrl == other.serverNotificationUrl &&
           isEnableServerNotification == other.isEnableServerNotification && remoteMessaging == other.remoteMessaging;
}

std::ostream& operator<<(std::ostream& out, const CommunicationsInfo& communication) {
    return out << Serialize(communication);
}

}  // namespace Korvel::Common
