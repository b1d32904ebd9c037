#include "Base/Common/Entities/FileInformationRequestInfo.h"

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Common {

FileInformationRequestInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("type", type);
    tree.put("id", id);
    return tree;
}

}  // namespace Korvel::Common
