#include "Base/Common/Entities/AgentInstallerRequestInfo.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

AgentInstallerRequestInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("architectureType", architectureType);
    tree.put("platformType", platformType);
    return tree;
}

}  // namespace Korvel::Common
