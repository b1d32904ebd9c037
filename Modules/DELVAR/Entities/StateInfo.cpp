#include "Modules/DELVAR/Entities/StateInfo.h"
#include "Base/Common/Platform/NestingLimit.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <ostream>
#include <sstream>

namespace Korvel::Delvar {

namespace {

constexpr const char* NULL_TEXT = "null";

const boost::property_tree::ptree* List(const boost::property_tree::ptree& tree, const char* key) {
    const auto child = tree.get_child_optional(key);
    return child && child->data() != NULL_TEXT ? &*child : nullptr;
}

}  // namespace

StateInfo::StateInfo(const std::string& text) {
    boost::property_tree::ptree tree;
    Korvel::Common::NestingLimit::ReadJson(text, tree);
    if (const auto* list = List(tree, "cancelations"))
        for (const auto& [key, child] : *list) cancelations.emplace_back(child);
    if (const auto* list = List(tree, "executions"))
        for (const auto& [key, child] : *list) executions.emplace_back(child);
}

StateInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    if (cancelations.empty()) {
        tree.put("cancelations", NULL_TEXT);
    } else {
        boost::property_tree::ptree list;
        for (const auto& cancelation : cancelations)
            list.push_back({"", static_cast<boost::property_tree::ptree>(cancelation)});
        tree.add_child("cancelations", list);
    }
    tree.put("executions", NULL_TEXT);
    return tree;
}

std::ostream& operator<<(std::ostream& out, const StateInfo& state) {
    std::ostringstream text;
    boost::property_tree::write_json(text, static_cast<boost::property_tree::ptree>(state), true);
    return out << boost::algorithm::replace_all_copy(text.str(), "\"null\"", "null");
}

}  // namespace Korvel::Delvar
