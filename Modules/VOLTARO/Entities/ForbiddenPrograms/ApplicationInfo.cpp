#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ApplicationInfo.h"

#include "Base/Common/Util/Logger.h"
#include "Modules/VOLTARO/Entities/PolicyFields.h"

#include <boost/property_tree/json_parser.hpp>

namespace Korvel::Voltaro {

ApplicationInfo::ApplicationInfo(const boost::property_tree::ptree& node) {
    try {
        exeFileName = PolicyFields::RequiredText(node, "exeFileName");
        path = PolicyFields::TextOr(node, "path");
        hash = PolicyFields::TextOr(node, "hash");
    } catch (const boost::property_tree::ptree_error&) {
        KLOG_ERR("Invalid policy file structure");
    }
}

ApplicationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("path", path);
    tree.put("exeFileName", exeFileName);
    tree.put("hash", hash);
    return tree;
}

std::ostream& operator<<(std::ostream& out, const ApplicationInfo& application) {
    boost::property_tree::write_json(out, static_cast<boost::property_tree::ptree>(application), true);
    return out;
}

}  // namespace Korvel::Voltaro
