#include "Base/Common/Entities/ProcessMessageRequest.h"

#include "Base/Common/Security/Base64.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

ProcessMessageRequest::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("actionCode", actionCode);
    tree.put("applicationCode", applicationCode);
    tree.put("message", Base64Encode(std::string(message.utf8_str())));
    if (guid) tree.put("guid", *guid);
    return tree;
}

ProcessMessageRequest::operator std::string() const {
    std::string text = " ActionCode:" + std::to_string(actionCode) +
                       " ApplicationCode:" + std::to_string(applicationCode) +
                       " Message:" + std::string(message.utf8_str());
    if (guid) text += " GUID:" + *guid;
    return text;
}

}  // namespace Korvel::Common
