// JSON form rules shared by every configuration record.
#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Entities/Configuration/ScheduleInfo.h"
#include "Base/Common/Util/PtreeFunctions.h"
#include "Tests/Support/TestData.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>

#include <sstream>

namespace {

using boost::property_tree::ptree;
using namespace Korvel::Common;
using Korvel::Testing::ParseJson;

TEST(ConfigurationPtree, SubRecordIsAbsentOnlyWhenMissingOrNull) {
    const struct {
        const char* json;
        bool present;
    } cases[] = {
        {R"({})", false},      {R"({"s":null})", false}, {R"({"s":{}})", true},
        {R"({"s":""})", true}, {R"({"s":7})", true},     {R"({"s":{"period":5}})", true},
    };
    for (const auto& c : cases) {
        const auto schedule = GetOptionalObjectFromPtree<ScheduleInfo>(ParseJson(c.json), "s");
        EXPECT_EQ(schedule.has_value(), c.present) << c.json;
    }
    const auto scalar = GetOptionalObjectFromPtree<ScheduleInfo>(ParseJson(R"({"s":7})"), "s");
    EXPECT_EQ(scalar->period.count(), 0);
}

TEST(ConfigurationPtree, TypedReadsFollowTheTreeRules) {
    using ConfigurationPtree::Convert;
    EXPECT_EQ(Convert<std::uint64_t>("42"), 42u);
    EXPECT_EQ(Convert<std::uint64_t>("42 "), 42u);
    EXPECT_FALSE(Convert<std::uint64_t>("4x2"));
    EXPECT_FALSE(Convert<std::uint64_t>(""));
    // Unsigned reads refuse a sign that stream extraction would wrap around.
    EXPECT_FALSE(Convert<std::uint64_t>("-1"));
    EXPECT_FALSE(Convert<std::uint16_t>("-1"));
    EXPECT_EQ(Convert<std::uint8_t>("255"), 255);
    EXPECT_FALSE(Convert<std::uint8_t>("256"));
    EXPECT_FALSE(Convert<std::int32_t>("2147483648"));
    EXPECT_EQ(Convert<std::int32_t>("-5"), -5);
    EXPECT_EQ(Convert<bool>("true"), true);
    EXPECT_EQ(Convert<bool>("1"), true);
    EXPECT_EQ(Convert<bool>("0"), false);
    EXPECT_FALSE(Convert<bool>("yes"));
    EXPECT_FALSE(Convert<bool>("null"));
}

TEST(ConfigurationPtree, RequiredReadsRaiseBadPathAndBadData) {
    const ptree tree = ParseJson(R"({"n":"abc"})");
    EXPECT_THROW(ConfigurationPtree::GetRequired<std::uint64_t>(tree, "missing"), boost::property_tree::ptree_bad_path);
    EXPECT_THROW(ConfigurationPtree::GetRequired<std::uint64_t>(tree, "n"), boost::property_tree::ptree_bad_data);
}

TEST(ConfigurationPtree, ListsReadFromArraysAndObjectsAlike) {
    EXPECT_EQ(PtreeChildToStringVector(ParseJson(R"({"l":["A","B"]})"), "l"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(PtreeChildToStringVector(ParseJson(R"({"l":{"0":"A","1":"B"}})"), "l"),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(PtreeChildToStringVector(ParseJson(R"({})"), "l").empty());
    EXPECT_EQ(PtreeChildToStringVector(ParseJson(R"({"a":{"b":["x"]}})"), "a.b"), (std::vector<std::string>{"x"}));
}

TEST(ConfigurationPtree, WriterIsCompactAndWritesEveryScalarAsString) {
    ptree tree;
    tree.put("n", "5");
    tree.put("b", "true");
    tree.add_child("empty", GetChildArrayFromVector(std::vector<std::string>{}));
    tree.add_child("numbers", GetChildArrayFromVector(std::vector<std::uint8_t>{1, 200}));
    EXPECT_EQ(Serialize(tree), R"({"n":"5","b":"true","empty":"","numbers":["1","200"]})");
    // An empty list written and read back is an empty list again.
    EXPECT_TRUE(PtreeChildToStringVector(ParseJson(Serialize(tree)), "empty").empty());
}

TEST(ConfigurationPtree, SerializeRaisesForTreesJsonCannotHold) {
    ptree tree("text");
    tree.put("child", "x");
    EXPECT_THROW(Serialize(tree), boost::property_tree::json_parser_error);
}

}  // namespace
