#include "Base/Common/Util/MessageSerializer.h"

#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"

#include <boost/property_tree/json_parser.hpp>

#include <sstream>

namespace Korvel::Common {

boost::property_tree::ptree MessageSerializer::JsonStrToPtree(std::string const& text) {
    boost::property_tree::ptree tree;
    try {
        NestingLimit::ReadJson(text, tree);
    } catch (const std::exception& e) {
        KLOG_ERR("Cannot convert to ptree");
        KLOG_DBG(e.what());
        return {};
    }
    return tree;
}

nlohmann::json MessageSerializer::PtreetoNlohmannJson(boost::property_tree::ptree tree) {
    if (tree.empty()) return nullptr;
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, true);
    return nlohmann::json::parse(out.str(), nullptr, true, false);
}

}  // namespace Korvel::Common
