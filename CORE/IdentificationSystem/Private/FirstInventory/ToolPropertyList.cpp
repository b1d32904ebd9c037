#include "CORE/IdentificationSystem/Private/FirstInventory/ToolPropertyList.h"

#include "Base/Common/Mac/MacXMLToJSONParser.h"

#include <stdexcept>

namespace Korvel::CORE {

std::optional<boost::property_tree::ptree> ToolPropertyList(const std::string& output, const std::string& rootPath) {
    if (output.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    boost::property_tree::ptree tree;
    Common::MacXMLToJSONParser parser(output, tree);
    parser.Parse(rootPath);
    const auto array = tree.get_child_optional("array");
    if (!array) throw std::logic_error("XML does not contain main tags");
    return *array;
}

}  // namespace Korvel::CORE
