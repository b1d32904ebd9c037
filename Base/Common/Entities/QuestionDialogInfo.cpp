#include "Base/Common/Entities/QuestionDialogInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <boost/property_tree/json_parser.hpp>

#include <sstream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

QuestionDialogInfo::QuestionDialogInfo(const std::string& json) {
    boost::property_tree::ptree tree;
    NestingLimit::ReadJson(json, tree);
    label = GetOr<std::string>(tree, "label", "");
    // Codes travel as unsigned 32-bit numbers; the IPC record keeps the same bits signed.
    replyMessage.actionCode = static_cast<std::int32_t>(GetOr<std::uint32_t>(tree, "actionCode", 0));
    replyMessage.productCode = static_cast<std::int32_t>(GetOr<std::uint32_t>(tree, "productCode", 0));
    replyMessage.paramName = GetOr<std::string>(tree, "paramName", "");
    replyMessage.paramValue = GetOr<std::string>(tree, "paramValue", "");
}

QuestionDialogInfo::operator std::string() const {
    boost::property_tree::ptree tree;
    tree.put("label", label);
    tree.put("actionCode", std::to_string(static_cast<std::uint32_t>(replyMessage.actionCode)));
    tree.put("productCode", std::to_string(static_cast<std::uint32_t>(replyMessage.productCode)));
    tree.put("paramName", replyMessage.paramName);
    tree.put("paramValue", replyMessage.paramValue);
    return Serialize(tree);
}

}  // namespace Korvel::Common
