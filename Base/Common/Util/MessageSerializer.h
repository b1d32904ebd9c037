#pragma once

#include <boost/property_tree/ptree.hpp>
#include <nlohmann/json.hpp>

#include <string>

namespace Korvel::Common {

/// Converts JSON text to a property tree and a property tree to a JSON value.
class MessageSerializer {
public:
    /// The tree of a JSON text (every scalar as text); an empty tree when the text is not JSON.
    boost::property_tree::ptree JsonStrToPtree(std::string const& text);
    /// Null for a tree without children; otherwise the tree's JSON form, scalars as strings.
    /// Throws the JSON writer's error for a node holding both a value and children.
    nlohmann::json PtreetoNlohmannJson(boost::property_tree::ptree tree);
};

}  // namespace Korvel::Common
