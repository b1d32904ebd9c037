#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ForbiddenProgramsPolicyInfo.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Modules/VOLTARO/Entities/PolicyFields.h"

#include <boost/property_tree/json_parser.hpp>

namespace Korvel::Voltaro {

using boost::property_tree::ptree;

ForbiddenProgramsPolicyInfo::ForbiddenProgramsPolicyInfo(const ptree& node) {
    try {
        message = ToUtf8(PolicyFields::TextOr(node, "message"));
        for (const auto& [key, child] : node.get_child("application")) applications.emplace_back(child);
    } catch (const boost::property_tree::ptree_error&) {
        KLOG_ERR("The forbiddenPrograms section contains an invalid structure, finishing...");
    }
}

ForbiddenProgramsPolicyInfo::operator ptree() const {
    ptree tree;
    tree.put("message", message);
    ptree array;
    for (const auto& application : applications) array.push_back({"", static_cast<ptree>(application)});
    tree.add_child("application", array);
    return tree;
}

std::ostream& operator<<(std::ostream& out, const ForbiddenProgramsPolicyInfo& section) {
    boost::property_tree::write_json(out, static_cast<ptree>(section), true);
    return out;
}

}  // namespace Korvel::Voltaro
