#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <string>
#include <vector>

/// The texts of the children of the node at `key` ("."-separated path), in order; empty when there is no such node.
std::vector<std::string> PtreeChildToStringVector(const boost::property_tree::ptree& tree, const std::string& key);
/// The tree as compact JSON (no white space, no line end); throws the JSON writer's error for a
/// tree that JSON cannot represent.
std::string Serialize(const boost::property_tree::ptree& tree);
