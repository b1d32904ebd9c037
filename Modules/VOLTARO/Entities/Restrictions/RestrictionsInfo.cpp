#include "Modules/VOLTARO/Entities/Restrictions/RestrictionsInfo.h"

#include <boost/property_tree/json_parser.hpp>

namespace Korvel::Voltaro {

RestrictionsInfo::RestrictionsInfo(const boost::property_tree::ptree& node)
    : allowUsb(node.get<bool>("allowUsb", true)) {}

RestrictionsInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("allow", allowUsb);
    return tree;
}

std::ostream& operator<<(std::ostream& out, const RestrictionsInfo& restrictions) {
    boost::property_tree::write_json(out, static_cast<boost::property_tree::ptree>(restrictions), true);
    return out;
}

}  // namespace Korvel::Voltaro
