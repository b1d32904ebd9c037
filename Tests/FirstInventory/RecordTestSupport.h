#pragma once

// Helpers of the inventory-record tests: stored documents as the asset inventory reads them back,
// and the key order of the forms.

#include "Base/Common/DataAccess/JSON.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::Testing {

namespace pt = boost::property_tree;

/// A stored JSON document read as the records' callers read it (Boost's JSON reader).
inline pt::ptree Tree(const std::string& text) {
    pt::ptree tree;
    std::istringstream in(text);
    pt::read_json(in, tree);
    return tree;
}

/// The record written as JSON text and read back by its tree constructor.
template <typename Record>
Record RoundTrip(const Record& record) {
    return Record(Tree(static_cast<json::JSON>(record).strUgly()));
}

/// The keys of a tree's children, in order.
inline std::vector<std::string> Keys(const pt::ptree& tree) {
    std::vector<std::string> keys;
    for (const auto& child : tree) keys.push_back(child.first);
    return keys;
}

/// The members of a JSON object, in the writer's order.
inline std::vector<std::string> Keys(const json::JSON& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.ObjectRange()) keys.push_back(member.first);
    return keys;
}

/// The member of a JSON object (Null when missing).
inline json::JSON Member(const json::JSON& object, const std::string& key) {
    return object.hasKey(key) ? object.ObjectRange().at(key) : json::JSON();
}

/// Tests that convert texts run in the locale of the environment (C.UTF-8, set by the test
/// main); the C library starts in "C" until a program takes the environment's locale.
class RecordTest : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, ""); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

}  // namespace Korvel::Testing
