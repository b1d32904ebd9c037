#include "Base/Common/Util/PtreeFunctions.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

std::vector<std::string> PtreeChildToStringVector(const boost::property_tree::ptree& tree, const std::string& key) {
    std::vector<std::string> values;
    const auto node = tree.get_child_optional(key);
    if (!node) return values;
    for (const auto& child : *node) values.push_back(child.second.data());
    return values;
}

std::string Serialize(const boost::property_tree::ptree& tree) {
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, false);
    std::string text = out.str();
    // The writer ends its output with a line feed.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
