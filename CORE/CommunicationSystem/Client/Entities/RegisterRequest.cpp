#include "CORE/CommunicationSystem/Client/Entities/RegisterRequest.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::CORE {

RegisterRequest::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    if (firstInventory) tree.add_child("firstInventory", static_cast<boost::property_tree::ptree>(*firstInventory));
    tree.put("hwHash", hwHash);
    tree.put("agentVersion", agentVersion);
    if (guid) tree.put("guid", *guid);
    tree.put("token", token);
    tree.put("agentPort", std::to_string(agentPort));
    tree.put("usedIp", usedIp);
    return tree;
}

}  // namespace Korvel::CORE
